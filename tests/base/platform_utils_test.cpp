// Code pages, dates and times, locks and worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/codepage.h"
#include "base/datetime_text.h"
#include "base/locks.h"
#include "base/threads.h"
#include "base/utf.h"

namespace velk {
namespace {

using namespace std::chrono_literals;

TEST(CodePage, ClassesOfKnownAndUnknownPages) {
  struct Case {
    int cp;
    int cls;
  } cases[] = {{1252, 1},  {1250, 1},  {437, 1}, {28592, 1}, {65001, 2}, {65000, 2}, {50220, 2},
               {54936, 2}, {99999, 0}, {1, 0},   {0, 0},     {-1, 0},    {59999, 0}};
  // The single-byte pages listed give class 1, and UTF-8, UTF-7 and the other multi-byte pages
  // listed give 2. Unknown, zero and negative numbers give 0.
  for (const Case& c : cases) EXPECT_EQ(codePageClass(c.cp), c.cls) << c.cp;
}

TEST(CodePage, Cp1252AndCp1250BothWays) {
  // "Größe €" in CP1252; "Łódź" in CP1250.
  std::string cp1252 =
      "Gr\xF6\xDF"
      "e \x80";
  EXPECT_EQ(fromAnsi(cp1252, 1252), u"Größe €");
  EXPECT_EQ(toAnsi(u"Größe €", 1252), cp1252);
  std::string cp1250 = "\xA3\xF3\x64\x9F";
  EXPECT_EQ(fromAnsi(cp1250, 1250), u"Łódź");
  EXPECT_EQ(toAnsi(u"Łódź", 1250), cp1250);
  // What the page lacks: '?' out, U+FFFD in.
  EXPECT_EQ(toAnsi(u"aŁb😀c", 1252), "a?b?c");
  // Byte 0x81 has no character in CP1252 and reads as U+FFFD. The emoji is a surrogate pair in
  // UTF-16 yet becomes a single '?' on the way out.
  EXPECT_EQ(fromAnsi("a\x81"
                     "b",
                     1252),
            u"a\xFFFD"
            u"b");
  EXPECT_EQ(toAnsi(u"", 1250), "");
}

TEST(CodePage, SystemDefaultFollowsTheLocale) {
  // LC_ALL is saved and restored at the end so later tests see the original locale; setenv and
  // unsetenv are POSIX calls.
  const char* saved = std::getenv("LC_ALL");
  std::string keep = saved ? saved : "";
  setenv("LC_ALL", "pl_PL.UTF-8", 1);
  // A UTF-8 locale and the C locale both map to CP1252, while an ISO-8859-2 locale keeps its own
  // name.
  EXPECT_EQ(systemCodePageName(), "CP1252");
  setenv("LC_ALL", "pl_PL.ISO-8859-2", 1);
  EXPECT_EQ(systemCodePageName(), "ISO-8859-2");
  EXPECT_EQ(fromAnsi("\xA3", kSystemCodePage), u"Ł");
  EXPECT_EQ(fromAnsi("\xA3", 65001), u"Ł");  // not usable for 8-bit text: like -1
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(systemCodePageName(), "CP1252");
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST(DateTime, DatePatterns) {
  struct Case {
    const char16_t* pattern;
    const char16_t* want;
  } cases[] = {
      {u"d.M.yy", u"5.3.2003"},
      {u"dd.mm.yyyy", u"05.03.2003"},
      {u"yyyy-MM-dd", u"2003-03-05"},
      {u"M/d/y", u"3/5/2003"},
      // Name forms of the system's patterns: numbers, no weekday.
      {u"d MMM yyyy", u"5 03 2003"},
      {u"dddd, d MMMM yyyy", u"5 03 2003"},
      {u"ddd d.M.yy", u"5.3.2003"},
  };
  // The "yy" and "y" patterns still print a four-digit year, and "mm" is read as the month.
  for (const Case& c : cases) EXPECT_EQ(u8(localDate(5, 3, 2003, c.pattern)), u8(c.want)) << u8(c.pattern);
  // Longer than 50 characters: the pattern and the result are cut.
  std::u16string longPattern(60, u'-');
  // A 60-character pattern yields exactly kMaxDateText characters.
  EXPECT_EQ(localDate(1, 1, 2000, longPattern).size(), kMaxDateText);
}

TEST(DateTime, TwentyFourAndTwelveHours) {
  LocaleInfo l24;
  EXPECT_EQ(localTime(7, 5, 9, l24), u"07:05:09");
  LocaleInfo l12;
  l12.hours24 = false;
  l12.leadingZero = false;
  l12.timeSeparator = u".-";  // only one character is used
  struct Case {
    unsigned h;
    const char16_t* want;
  } cases[] = {{0, u"12.00.00AM"}, {9, u"9.00.00AM"}, {12, u"12.00.00PM"}, {13, u"1.00.00PM"}, {23, u"11.00.00PM"}};
  for (const Case& c : cases) EXPECT_EQ(u8(localTime(c.h, 0, 0, l12)), u8(c.want)) << c.h;
}

TEST(Locks, RecursiveAndTryFromAnotherThread) {
  RecursiveLock lock;
  lock.enter();
  // The thread already holding the lock may take it again. Another thread fails until every enter
  // has a matching leave.
  EXPECT_TRUE(lock.tryEnter());  // same thread: recursion
  bool other = true;
  std::thread([&] { other = lock.tryEnter(); }).join();
  EXPECT_FALSE(other);
  lock.leave();
  lock.leave();
  std::thread([&] {
    other = lock.tryEnter();
    // A successful try is left again at once so the lock is not left held.
    if (other) lock.leave();
  }).join();
  EXPECT_TRUE(other);
}

TEST(Threads, StartSuspendedThenResumeAndSuspend) {
  std::atomic<int> ticks{0};
  std::atomic<bool> lowered{false};
  // The second argument false starts the worker suspended. Its body ends only when sleepFor
  // returns false, and ticks counts each completed 1 ms sleep.
  auto w = WorkerThread::start(
      [&](WorkerThread& self) {
        lowered = WorkerThread::lowerPriority();
        while (self.sleepFor(1ms)) ++ticks;
      },
      false);
  ASSERT_TRUE(w);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks.load(), 0);  // started suspended
  w->resume();
  // Each wait polls for up to about 2000 ms instead of sleeping a fixed time, so slow machines
  // still pass.
  for (int i = 0; i < 2000 && ticks.load() < 5; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_GE(ticks.load(), 5);
  w->suspend();
  int frozen = ticks.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks.load(), frozen);
  w->resume();
  for (int i = 0; i < 2000 && ticks.load() == frozen; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_GT(ticks.load(), frozen);
  EXPECT_TRUE(lowered.load());
  w->stop();
}

TEST(Threads, SuspendDoesNotWaitForABlockedSemaphoreWait) {
  // The semaphore starts with 0 units and a maximum of 1, so a release beyond the maximum returns
  // false.
  Semaphore sem(0, 1);
  EXPECT_TRUE(sem.release());
  EXPECT_FALSE(sem.release());  // maximum 1: the worker finds exactly one unit
  std::atomic<int> frames{0};
  auto w = WorkerThread::start(
      [&](WorkerThread& self) {
        bool got = false;
        // rest runs the wait and reports its result through got. frames counts only successful
        // acquires, and the loop ends when rest returns false.
        while (self.rest([&] { return sem.acquire(1000ms); }, &got))
          if (got) ++frames;
      },
      true);
  ASSERT_TRUE(w);
  for (int i = 0; i < 2000 && frames.load() == 0; ++i) std::this_thread::sleep_for(1ms);
  w->suspend();  // the thread waits on the semaphore: returns at once
  int before = frames.load();
  sem.release();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(frames.load(), before);  // it took the unit but parks before working
  w->resume();
  for (int i = 0; i < 2000 && frames.load() == before; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_GT(frames.load(), before);
  w->stop();
}

}  // namespace
}  // namespace velk
