#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "fakereg/fake_register.hpp"

namespace fakereg {

// A Datecs DP-25EU in computer mode with acknowledgements, as far as the gateway uses it.
// Frames: ID|crc|sn|1|body CR LF; answers: ID|sn|ack|message|crc CR LF, ack 0 (in progress),
// 1 (done) or -1 (error). Every document it finishes is kept in `printed`.
class DatecsEmulator final : public Device {
  public:
    static constexpr const char* kId = "DPHU";

    struct State {
        bool day_open = false;
        int z_no = 0;
        int receipt_no = 0;
        std::vector<std::string> printed;  // the bodies of finished documents
    };

    std::string terminator() const override { return "\r\n"; }
    Actions answer(const Bytes& request) override;

    // An answer line as the register writes it.
    static Bytes line(const std::string& sn, const std::string& ack, const std::string& message);

    void set_day_open(bool open);
    // In-progress lines before the final one, and the pause before each.
    void set_progress(int lines, Millis gap);
    // Documents stop after their in-progress lines, as a long receipt waiting for a key does.
    void set_stall(bool stall);
    State state() const;

  private:
    mutable std::mutex mu_;
    State state_;
    int progress_lines_ = 1;
    Millis gap_{0};
    bool stall_ = false;
};

}  // namespace fakereg
