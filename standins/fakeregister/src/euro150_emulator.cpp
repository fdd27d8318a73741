/*
 * Answers tab-separated requests by running down a chain of command checks, where the first that
 * fits replies and returns. One receipt at a time is built in a working copy: BEGINRECEIPT starts
 * it, item and reference commands fill it, and PAYMENT or VOIDRECEIPT moves it to the printed or
 * voided list. The calls that set or read state share a mutex with answer(), so a test can use
 * them while the line is running.
 */
#include "fakereg/euro150_emulator.hpp"

#include <cmath>
#include <cstdlib>

namespace fakereg {
namespace {

const std::vector<std::string> kFcuNames = {"AP_NUMBER", "SERIAL_NUMBER", "SW_VERSION", "PRODUCER"};
const std::vector<std::string> kFcuValues = {"A12345678", "FCU0001", "1.23", "Euro"};

}  // namespace

Bytes Euro150Emulator::line(const std::string& cmd, long long rc,
                            const std::vector<std::string>& fields) {
    std::string out = cmd + "\tRSP\t" + std::to_string(rc);
    for (const auto& f : fields) out += "\t" + f;
    return out + "\n";
}

void Euro150Emulator::set_day_open(bool open) {
    std::lock_guard lock(mu_);
    state_.day_open = open;
}

void Euro150Emulator::set_cashier(bool logged_in) {
    std::lock_guard lock(mu_);
    state_.cashier = logged_in;
}

void Euro150Emulator::set_receipt_open(bool open) {
    std::lock_guard lock(mu_);
    state_.receipt_open = open;
    // Either way the working receipt starts afresh with a total of 0, so nothing is left over from
    // an earlier one.
    current_ = Receipt{"R", {}, {}, 0, 0};
}

void Euro150Emulator::refuse_next_connect() {
    std::lock_guard lock(mu_);
    refuse_connect_ = true;
}

Euro150Emulator::State Euro150Emulator::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

Actions Euro150Emulator::answer(const Bytes& request) {
    std::lock_guard lock(mu_);
    // Works on a copy so that trailing CRs can go: a client ending its lines with CR LF is
    // understood as well.
    std::string req = request;
    while (!req.empty() && req.back() == '\r') req.pop_back();
    auto f = split_fields(req, '\t');
    if (f.size() < 2 || f[1] != "REQ") return {};
    const std::string& cmd = f[0];
    std::vector<std::string> p(f.begin() + 2, f.end());
    auto reply = [&](long long rc, const std::vector<std::string>& fields = {}) {
        return Actions{Action::send(line(cmd, rc, fields))};
    };
    if (cmd == "CONNECT") {
        // The refusal is used up by one CONNECT; the next one succeeds.
        if (refuse_connect_) {
            refuse_connect_ = false;
            return reply(kSessionBusy);
        }
        return reply(0);
    }
    if (cmd == "DISCONECT" || cmd == "DISCONNECT") return reply(0);
    if (cmd == "GETFISCALINFO") {
        return reply(0, {state_.receipt_open ? "O" : "C", state_.day_open ? "1" : "0",
                         std::to_string(state_.z_no), std::to_string(state_.receipt_no)});
    }
    if (cmd == "GETDEVINFO") return reply(0, {"Euro-150TE Flexy", "SW 1.23"});
    if (cmd == "GETHEAD" && p.size() == 1 && p[0] == "FCUINFO") return reply(0, kFcuNames);
    if (cmd == "SETHEAD" && !p.empty() && p[0] == "FCUINFO") {
        head_.assign(p.begin() + 1, p.end());
        return reply(0);
    }
    if (cmd == "GETREC" && p.size() == 2 && p[0] == "FCUINFO") {
        // The values come only after a SETHEAD that gave exactly these names in this order. The
        // names are kept between requests, so one SETHEAD serves several GETRECs.
        if (head_ != kFcuNames) return reply(0);  // wrong names: an empty record
        return reply(0, kFcuValues);
    }
    if (cmd == "VOIDRECEIPT") {
        if (!state_.receipt_open) return reply(kBadState);
        state_.receipt_open = false;
        state_.voided.push_back(current_);
        return reply(0);
    }
    if (cmd == "BEGINRECEIPT") {
        // The order decides which code is returned when several conditions fail: a closed day is
        // reported before a missing cashier, and that before an open receipt or wrong parameters.
        if (!state_.day_open) return reply(kDayNotOpen);
        if (!state_.cashier) return reply(kNotLoggedIn);
        if (state_.receipt_open || p.empty() || p[0] != "R") return reply(kBadState);
        if (p.size() == 2 && p[1] == "S") {
            current_ = Receipt{"R", {req}, {}, 0, 0};
        } else if (p.size() == 13 && (p[1] == "V" || p[1] == "R") && p[6] == "S") {
            // The long form takes thirteen parameters: V is kept as kind "V", R as "REFUND".
            current_ = Receipt{p[1] == "V" ? "V" : "REFUND", {req}, {}, 0, 0};
        } else {
            return reply(kBadState);
        }
        state_.receipt_open = true;
        return reply(0);
    }
    // From here on an open receipt is required, so an unknown command gets the same code with or
    // without one.
    if (!state_.receipt_open) return reply(kBadState);
    if (!state_.cashier) return reply(kNotLoggedIn);
    // Recorded before the command is checked, so one that is refused below still shows in the
    // receipt's list.
    current_.commands.push_back(req);
    if (cmd == "SALEITEM" && p.size() == 4) {
        // Each item is rounded to a whole number before it is added: "1.5" times "333" is 499.5
        // and adds 500.
        current_.total += std::llround(std::atof(p[1].c_str()) * std::atof(p[3].c_str()));
        return reply(0);
    }
    if (cmd == "PRICEADJUST" && p.size() == 3) return reply(0);
    if (cmd == "SETREFNUM" && p.size() == 1) {
        current_.ref = p[0];
        return reply(0);
    }
    if (cmd == "PAYMENT") {
        // Without an amount the payment covers the rest: with a total of 500 and 200 paid, it is
        // 300.
        long long amount =
            p.empty() || p[0].empty() ? current_.total - current_.paid : std::atoll(p[0].c_str());
        current_.paid += amount;
        // A part payment leaves the receipt open for another. Reaching or passing the total closes
        // it, and only then is the receipt counted and printed.
        if (current_.paid >= current_.total) {
            state_.receipt_open = false;
            ++state_.receipt_no;
            state_.printed.push_back(current_);
        }
        return reply(0);
    }
    return reply(kBadState);
}

}  // namespace fakereg
