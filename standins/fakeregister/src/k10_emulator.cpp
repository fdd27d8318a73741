/*
 * Treats each request as a scanned 13-digit barcode with the price inside it and collects the
 * pieces on an open receipt. answer checks the code, then the prefix, then the open day, and files
 * what fails under rejected; close_receipt and void_receipt empty the open receipt. The methods
 * share state_ under mu_, and cv_ tells wait_drop that the drop armed by drop_after has happened.
 */
#include "fakereg/k10_emulator.hpp"

#include <algorithm>

namespace fakereg {

K10Emulator::K10Emulator(std::vector<std::string> plu_prefixes)
    : prefixes_(std::move(plu_prefixes)) {}

Actions K10Emulator::answer(const Bytes& request) {
    std::lock_guard lock(mu_);
    auto beep = [&] {
        state_.rejected.push_back(request);
        state_.display = "HIBA";
        return Actions{};
    };
    if (request.size() != 13 ||
        !std::all_of(request.begin(), request.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return beep();
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (request[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // Weights 1 and 3 alternate from the left: 200000100150 sums to 11, so the check digit is 9.
    // The outer % 10 turns a 10 into 0.
    if ((10 - sum % 10) % 10 != request[12] - '0') return beep();
    const std::string prefix = request.substr(0, 7);
    if (std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end()) return beep();
    if (!state_.day_open) {
        state_.rejected.push_back(request);
        state_.display = "nyissa meg a napot";
        return {};
    }
    // Digits 8 to 12 are the price, so 2000001001509 adds a piece at 150.
    state_.open_receipt.push_back({request, prefix, std::stoll(request.substr(7, 5))});
    long long total = 0;
    for (const auto& p : state_.open_receipt) total += p.price;
    state_.display = std::to_string(total);
    // Only accepted scans count down; the piece is already on the receipt when the line drops.
    if (drop_in_ > 0 && --drop_in_ == 0) {
        dropped_ = true;
        cv_.notify_all();
        return {Action::drop()};
    }
    return {};
}

long long K10Emulator::close_receipt() {
    std::lock_guard lock(mu_);
    Receipt r;
    r.pieces = std::move(state_.open_receipt);
    state_.open_receipt.clear();
    for (const auto& p : r.pieces) r.total += p.price;
    state_.printed.push_back(r);
    state_.display = "";
    return r.total;
}

void K10Emulator::void_receipt() {
    std::lock_guard lock(mu_);
    state_.open_receipt.clear();
    state_.display = "";
}

void K10Emulator::set_day_open(bool open) {
    std::lock_guard lock(mu_);
    state_.day_open = open;
}

// The n-th accepted scan from now drops the line; 0 disarms it. Clearing dropped_ keeps wait_drop
// from reporting an earlier drop.
void K10Emulator::drop_after(int n) {
    std::lock_guard lock(mu_);
    drop_in_ = n;
    dropped_ = false;
}

bool K10Emulator::wait_drop(Millis limit) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return dropped_; });
}

K10Emulator::State K10Emulator::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

}  // namespace fakereg
