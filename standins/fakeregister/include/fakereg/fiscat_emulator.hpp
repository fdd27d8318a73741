#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fakereg/fake_register.hpp"

namespace fakereg {

// A FISCAT Neon+ on its one-way line: frames "fiscat/AEE|body" CR LF, never an answer. What it
// prints and what it refuses (its display then reads "elutasítva") is kept for the test.
class FiscatEmulator final : public Device {
  public:
    static constexpr const char* kProtocol = "fiscat/AEE";

    struct Document {
        std::string command;              // OP, DC, SLT, STORNO, RA, PO
        std::vector<std::string> fields;  // after the command, unescaped
        int receipt_no = 0;               // SLT: the number it printed under
        int z_no = 0;                     // DC: the closing number it printed
    };
    struct State {
        bool day_open = false;
        int next_receipt_no = 1;
        int next_z_no = 1;
        std::vector<Document> printed;
        std::vector<std::string> rejected;  // the raw frames it refused
        std::string display;
    };

    std::string terminator() const override { return "\r\n"; }
    Actions answer(const Bytes& request) override;

    // "$1" back to "|", "$0" back to "$".
    static std::string unescape(std::string_view field);

    void set_day_open(bool open);
    State state() const;

  private:
    bool accept(const std::vector<std::string>& fields, Document& doc);

    mutable std::mutex mu_;
    State state_;
};

}  // namespace fakereg
