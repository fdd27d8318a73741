#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace rg {

using TimePoint = std::chrono::system_clock::time_point;

// Source of "now" for everything that stamps a time; tests pass a fixed or stepping clock.
using Clock = std::function<TimePoint()>;

// The system clock, the default of every component that takes a Clock.
Clock system_clock();

// ISO 8601 in the host's local time with its UTC offset and whole seconds, e.g.
// 2026-07-28T14:05:09+02:00. Fractions are cut off, never rounded up, and an offset of zero
// is written +00:00, so that stamps of one offset compare correctly as text.
std::string format_local_iso(TimePoint tp);

// format_local_iso of the clock's current time.
std::string now_local_iso(const Clock& clock);

// The local calendar year of a time point (the year the journal files its line under).
int local_year(TimePoint tp);

}  // namespace rg
