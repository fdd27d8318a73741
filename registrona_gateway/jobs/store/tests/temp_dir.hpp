/*
 * Gives tests a scratch directory that lasts as long as its object, and a clock that stands still
 * until it is moved by hand.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "rg/timefmt.hpp"

namespace rg_test {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rg_store_XXXXXX").string();
        // mkdtemp writes the final name over the six X's in place, so it needs the string's
        // writable buffer.
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A clock the test moves by hand; copies share the time.
struct ManualClock {
    std::shared_ptr<rg::TimePoint> now = std::make_shared<rg::TimePoint>();
    rg::Clock clock() const {
        // The lambda holds its own reference to the time, so it sees later moves and may outlive
        // this struct.
        auto p = now;
        return [p] { return *p; };
    }
    void set(rg::TimePoint tp) const { *now = tp; }
    void advance(std::chrono::seconds s) const { *now += s; }
};

}  // namespace rg_test
