/*
 * Takes '|'-separated requests, checks them and files each as printed or rejected. answer holds
 * the lock for the whole request: it checks the bytes, splits the fields and passes them to
 * accept, which applies the rules of the command and moves the shared day flag and counters. An OP
 * must open the day before other commands pass, and a DC closes it; set_day_open sets the flag
 * directly. Nothing is sent back, so the outcome shows only in the copy that state() returns.
 */
#include "fakereg/fiscat_emulator.hpp"

#include <algorithm>

namespace fakereg {
namespace {

// Checks that each lead byte has its full count of 10xxxxxx bytes behind it: 0xC5 0x91 (ő) passes
// as a pair, while a lone 0xF5 fails.
bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        }
        i += len;
    }
    return true;
}

// õ, û, Õ, Û: what ő and ű become when a text is squeezed into Latin-1.
bool latin1_lookalike(const std::string& s) {
    for (const char* bad : {"\xC3\xB5", "\xC3\xBB", "\xC3\x95", "\xC3\x9B"}) {
        if (s.find(bad) != std::string::npos) return true;
    }
    return false;
}

bool whole(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool tender(const std::string& s) {
    return s == "P" || s == "N" || (s.size() == 2 && s[0] == 'O' && s[1] >= '1' && s[1] <= '8');
}

}  // namespace

// A decoded pair is skipped and not scanned again, so "$01" gives "$1" and not "|". A '$' before
// another character, or at the end, stays as it is.
std::string FiscatEmulator::unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '$' && i + 1 < field.size() &&
            (field[i + 1] == '0' || field[i + 1] == '1')) {
            out += field[i + 1] == '0' ? '$' : '|';
            ++i;
        } else {
            out += field[i];
        }
    }
    return out;
}

void FiscatEmulator::set_day_open(bool open) {
    std::lock_guard lock(mu_);
    state_.day_open = open;
}

FiscatEmulator::State FiscatEmulator::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

// Needs at least two fields in f. The counters and the day flag change only after the checks of a
// command have passed, so a rejected request leaves them alone.
bool FiscatEmulator::accept(const std::vector<std::string>& f, Document& doc) {
    const std::string& cmd = f[1];
    doc.command = cmd;
    // The first two fields are left out, so f[i] ends up in doc.fields[i - 2].
    for (std::size_t i = 2; i < f.size(); ++i) doc.fields.push_back(unescape(f[i]));
    auto& st = state_;
    if (cmd == "OP") {
        if (st.day_open || f.size() != 5 || !whole(f[4])) return false;
        st.day_open = true;
        return true;
    }
    if (!st.day_open) return false;
    if (cmd == "DC") {
        if (f.size() != 6) return false;
        doc.z_no = st.next_z_no++;
        st.next_receipt_no = 1;
        st.day_open = false;
        return true;
    }
    if (cmd == "RA" || cmd == "PO") {
        return f.size() == 9 && whole(f[2]) && whole(f[7]) && !f[6].empty();
    }
    if (cmd == "STORNO") {
        if (f.size() != 17 || f[6].empty()) return false;
        for (std::size_t i = 6; i <= 11; ++i) {
            if (latin1_lookalike(doc.fields[i - 2])) return false;
        }
        return true;
    }
    if (cmd == "SLT") {
        if (f.size() < 9 || !whole(f[8])) return false;
        std::size_t items = std::stoul(f[8]);
        // Items start at f[9] with six fields each and payments follow in pairs: 2 items put
        // pay_at at 21, so 23 or 25 fields fit and 24 do not.
        std::size_t pay_at = 9 + items * 6;
        if (items == 0 || f.size() < pay_at + 2 || (f.size() - pay_at) % 2 != 0) return false;
        for (std::size_t i = 0; i < items; ++i) {
            const std::size_t at = 9 + i * 6;
            const std::string name = unescape(f[at]);
            if (name.empty() || latin1_lookalike(name)) return false;
            if (f[at + 1].size() != 3 || f[at + 1][0] < 'A' || f[at + 1][0] > 'E' ||
                f[at + 1].substr(1) != "00") {
                return false;
            }
            if (!whole(f[at + 2])) return false;
        }
        for (std::size_t at = pay_at; at < f.size(); at += 2) {
            // The second field of a pair may be empty, but if filled it must be digits only.
            if (!tender(f[at]) || (!f[at + 1].empty() && !whole(f[at + 1]))) return false;
        }
        doc.receipt_no = st.next_receipt_no++;
        return true;
    }
    return false;
}

Actions FiscatEmulator::answer(const Bytes& request) {
    std::lock_guard lock(mu_);
    auto f = split_fields(request, '|');
    Document doc;
    // The order matters: accept reads f[1] unchecked and changes state, so it must come after the
    // size and protocol checks.
    bool ok = valid_utf8(request) && f.size() >= 2 && f[0] == kProtocol && accept(f, doc);
    if (ok) {
        state_.printed.push_back(std::move(doc));
        state_.display = "OK";
    } else {
        state_.rejected.push_back(request);
        state_.display = "elutasítva";
    }
    return {};  // the line is one-way
}

}  // namespace fakereg
