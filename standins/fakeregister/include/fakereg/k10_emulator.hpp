#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fakereg/fake_register.hpp"

namespace fakereg {

// A Micra/Elzab K10 in PC/COM mode: 13-digit codes ended by CR arrive as if scanned and are
// keyed onto the open receipt when they are price barcodes of a programmed PLU with a right
// check digit. The cashier's keys (close, void) are test calls. It never answers.
class K10Emulator final : public Device {
  public:
    struct Piece {
        std::string barcode;
        std::string prefix;
        long long price = 0;
    };
    struct Receipt {
        std::vector<Piece> pieces;
        long long total = 0;
    };
    struct State {
        bool day_open = true;
        std::vector<Piece> open_receipt;
        std::vector<Receipt> printed;
        std::vector<std::string> rejected;  // codes it beeped at
        std::string display;
    };

    // The prefixes of the price-barcode PLUs programmed on the register.
    explicit K10Emulator(std::vector<std::string> plu_prefixes = {"2300001"});

    std::string terminator() const override { return "\r"; }
    Actions answer(const Bytes& request) override;

    // The cashier's payment key: prints the open receipt and gives its total.
    long long close_receipt();
    // The cashier voids the open receipt.
    void void_receipt();
    void set_day_open(bool open);
    // The `n`-th code keyed from now on is the last: the line drops right after it.
    void drop_after(int n);
    // True once the drop asked for has been handed to the line.
    bool wait_drop(Millis limit = Millis{5000}) const;
    State state() const;

  private:
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<std::string> prefixes_;
    State state_;
    int drop_in_ = 0;
    bool dropped_ = false;
};

}  // namespace fakereg
