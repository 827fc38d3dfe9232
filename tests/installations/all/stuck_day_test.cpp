// The start example runs a whole simulated day with every kind of
// dispatcher message switched on and nothing to report: no stuck train, no
// deadlock, no missed or late departure, no depot or signal trouble, and
// the trains' and installations' invariants hold all day.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "example_railway.h"

namespace velk {
namespace {

TEST(StuckTrains, TheStartExampleRunsADayWithNothingReported) {
  test::ExampleRailway r;
  r.trains.dispatcher.settings.fill(1);
  ASSERT_TRUE(r.start());
  r.trains.recordStuck = true;
  // With the default long wait of ten minutes.
  ASSERT_EQ(r.trains.dispatcher.longWaitSeconds, 600);
  int waited = 0;                       // seconds a train waited, summed over the trains
  int longest = 0;                      // the longest wait seen, in seconds
  std::map<const Train*, int> waiting;  // seconds each train has waited so far
  for (int s = 0; s < 86400; ++s) {
    r.seconds(1);
    for (const auto& t : r.trains.trains()) {
      int& w = waiting[t.get()];
      if (t->in == Collection::Bucket || (t->in == Collection::HaltQueue && t->waitCount > 0)) {
        ++waited;
        longest = std::max(longest, ++w);
      } else {
        w = 0;
      }
    }
    if (s % 60 == 0) {
      ASSERT_EQ(r.trains.checkInvariants(), "") << "after " << s << " s";
      ASSERT_EQ(r.inst.checkInvariants(), "") << "after " << s << " s";
    }
  }
  // The trains did wait for each other (behind the train held at the time
  // point, at the junctions), so the check had something to look at, but
  // never for long and never in a cycle.
  EXPECT_GT(waited, 0);
  EXPECT_LT(longest, 600);
  RecordProperty("longest_wait_s", longest);
  EXPECT_TRUE(r.trains.stuckFindings.empty())
      << r.trains.stuckFindings.size() << " findings, the first at " << r.trains.stuckFindings.front().second << " s";
  for (const DispatcherMessage& m : r.trains.dispatcher.messages())
    ADD_FAILURE() << "message of kind " << m.kind << " at " << m.x << "," << m.y << " on day " << m.dayCount << " "
                  << int(m.hour) << ":" << int(m.minute) << ":" << int(m.second) << ", train " << m.number;
  EXPECT_EQ(r.trains.checkInvariants(), "");
  EXPECT_EQ(r.inst.checkInvariants(), "");
}

}  // namespace
}  // namespace velk
