// Punctuality at the start example's time point "Halt", which holds the
// trains of S1 until the next full two minutes: every departure is on a
// slot of two minutes and on time, and the table and its CSV say so.
#include "trains/punctuality.h"

#include <gtest/gtest.h>

#include "example_railway.h"

namespace velk {
namespace {

TEST(Punctuality, TheStartExamplesTimePointReleasesOnItsSlots) {
  test::ExampleRailway r;
  ASSERT_TRUE(r.start());
  Punctuality p(r.trains);
  r.seconds(2 * 3600);
  // Every slot of the two hours has its train.
  ASSERT_GE(p.departures().size(), 59u);
  const uint32_t s1 = static_cast<uint32_t>(r.trains.lines.find(u"S1"));
  for (const SlotDeparture& d : p.departures()) {
    EXPECT_EQ(d.place, u"Halt");
    EXPECT_EQ(d.slot % 120, 0) << d.slot;
    EXPECT_GE(d.departed, 0);
    EXPECT_EQ(d.lateSeconds, (d.departed - d.slot + 86400) % 86400);
    EXPECT_LT(d.lateSeconds, 60) << "slot " << d.slot;
    EXPECT_EQ(d.line, s1);
  }
  const std::vector<Punctuality::Summary> s = p.summary();
  ASSERT_EQ(s.size(), 1u);  // one place, one line
  EXPECT_EQ(s[0].departures, static_cast<int>(p.departures().size()));
  EXPECT_EQ(s[0].missed, 0);
  const std::string csv = p.csv();
  EXPECT_EQ(csv.rfind("line,place,slot,departed,late_s\n", 0), 0u);
  EXPECT_NE(csv.find("S1,Halt,00:02:00,00:02:00,0\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace velk
