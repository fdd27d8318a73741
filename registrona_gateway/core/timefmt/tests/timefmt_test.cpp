/*
 * Checks local-time formatting and the local year on fixed UTC instants, so the expected texts
 * depend only on the time zone of the process. One test switches that zone while it runs.
 */
#include "rg/timefmt.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

rg::TimePoint utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// The test runs with TZ set to Central European time with its summer rule (see CMakeLists).
TEST(TimeFmt, LocalTimeWithOffsetAndWholeSeconds) {
    // On 2026-03-29 the summer rule starts at 01:00 UTC. The two last rows lie one second apart,
    // yet the local clock jumps from 01:59:59 to 03:00:00.
    struct Case {
        rg::TimePoint tp;
        const char* want;
    } cases[] = {
        {utc(2026, 7, 28, 12, 5, 9) + milliseconds{999}, "2026-07-28T14:05:09+02:00"},
        {utc(2026, 1, 15, 10, 0, 0), "2026-01-15T11:00:00+01:00"},
        {utc(2025, 12, 31, 23, 0, 5), "2026-01-01T00:00:05+01:00"},
        {utc(2026, 3, 29, 0, 59, 59), "2026-03-29T01:59:59+01:00"},
        {utc(2026, 3, 29, 1, 0, 0), "2026-03-29T03:00:00+02:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rg::format_local_iso(c.tp), c.want);
    }
    EXPECT_EQ(rg::local_year(utc(2025, 12, 31, 23, 0, 5)), 2026);
    EXPECT_EQ(rg::local_year(utc(2025, 12, 31, 22, 59, 59)), 2025);
}

TEST(TimeFmt, ZeroAndNegativeOffsets) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(rg::format_local_iso(utc(2026, 7, 28, 12, 5, 9)), "2026-07-28T12:05:09+00:00");
    // A POSIX TZ value counts hours west of UTC, so the positive 3:30 means the offset -03:30 and
    // 12:05:09 becomes 08:35:09.
    setenv("TZ", "NST3:30", 1);
    tzset();
    EXPECT_EQ(rg::format_local_iso(utc(2026, 7, 28, 12, 5, 9)), "2026-07-28T08:35:09-03:30");
    setenv("TZ", saved.c_str(), 1);
    tzset();
}

TEST(TimeFmt, ClockIsUsed) {
    rg::Clock fixed = [] { return utc(2026, 7, 28, 12, 0, 0); };
    EXPECT_EQ(rg::now_local_iso(fixed), "2026-07-28T14:00:00+02:00");
}

}  // namespace
