#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "fakereg/fake_register.hpp"

namespace fakereg {

// A Euro-150TE Flexy speaking its raw request/answer protocol: "CMD\tREQ\tparams" LF in,
// "CMD\tRSP\trc\tfields" LF out, Windows-1250 bytes passed through untouched. Return codes are
// written as signed decimals, as the register does.
class Euro150Emulator final : public Device {
  public:
    static constexpr long long kDayNotOpen = -2130640672;   // 0x810100E0
    static constexpr long long kNotLoggedIn = -2147024885;  // 0x8007000B
    static constexpr long long kSessionBusy = -2147024886;  // 0x8007000A
    static constexpr long long kWrongTender = -2147221476;  // 0x8004001C
    static constexpr long long kBadState = -2147024809;     // 0x80070057

    struct Receipt {
        std::string kind;  // "R" receipt, "V" storno, "R3"-style refunds keep "R" with reason
        std::vector<std::string> commands;
        std::string ref;
        long long total = 0;
        long long paid = 0;
    };
    struct State {
        bool day_open = true;
        bool cashier = true;
        bool receipt_open = false;
        int z_no = 12;
        int receipt_no = 0;
        std::vector<Receipt> printed;
        std::vector<Receipt> voided;
    };

    std::string terminator() const override { return "\n"; }
    Actions answer(const Bytes& request) override;

    static Bytes line(const std::string& cmd, long long rc,
                      const std::vector<std::string>& fields = {});

    void set_day_open(bool open);
    void set_cashier(bool logged_in);
    void set_receipt_open(bool open);
    // The next CONNECT is refused as while an old session is dropped.
    void refuse_next_connect();
    State state() const;

  private:
    mutable std::mutex mu_;
    State state_;
    Receipt current_;
    bool refuse_connect_ = false;
    std::vector<std::string> head_;
};

}  // namespace fakereg
