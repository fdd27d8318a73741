/*
 * Turns time points into local calendar fields and text. Both format_local_iso and local_year go
 * through local_tm, which cuts to whole seconds and throws if the C library cannot give a local
 * time.
 */
#include "rg/timefmt.hpp"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace rg {
namespace {

std::tm local_tm(TimePoint tp, std::time_t& secs) {
    // floor, not truncation toward zero, so a stamp never lies in the future of its moment.
    secs = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(tp.time_since_epoch()).count());
    std::tm tm{};
    if (localtime_r(&secs, &tm) == nullptr) {
        throw std::runtime_error("local time not available");
    }
    return tm;
}

}  // namespace

Clock system_clock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::string format_local_iso(TimePoint tp) {
    std::time_t secs = 0;
    std::tm tm = local_tm(tp, secs);
    long off = tm.tm_gmtoff;
    char sign = off < 0 ? '-' : '+';
    // tm_gmtoff is in seconds east of UTC, summer time included. The sign is taken off before
    // dividing, so that neither part prints its own minus: -12600 becomes 3 hours and 30 minutes,
    // written -03:30.
    if (off < 0) off = -off;
    long off_h = off / 3600;
    long off_m = (off % 3600) / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off_h, off_m);
    return buf;
}

std::string now_local_iso(const Clock& clock) { return format_local_iso(clock()); }

int local_year(TimePoint tp) {
    std::time_t secs = 0;
    return local_tm(tp, secs).tm_year + 1900;
}

}  // namespace rg
