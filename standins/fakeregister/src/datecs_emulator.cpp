/*
 * Plays the register's side of the exchange: a frame is split at its bars, its checksum compared,
 * its command checked against the day state, and the reply returned as send and pause steps for
 * the line's thread to carry out. The setters and state() may run on a test's thread meanwhile, so
 * they share one mutex with answer(). A refused command returns before the state or the printed
 * documents change.
 */
#include "fakereg/datecs_emulator.hpp"

#include <zlib.h>

#include <cstdlib>

namespace fakereg {
namespace {

// CRC-32 from zlib, written as unsigned decimal text; the call with a null buffer gives the
// starting value.
std::string crc_text(const std::string& s) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    return std::to_string(static_cast<unsigned long>(c));
}

}  // namespace

Bytes DatecsEmulator::line(const std::string& sn, const std::string& ack,
                           const std::string& message) {
    // The checksum covers the text from the bar after the id onwards, so the id itself is not part
    // of it.
    std::string tail = "|" + sn + "|" + ack + "|" + message;
    return kId + tail + "|" + crc_text(tail) + "\r\n";
}

void DatecsEmulator::set_day_open(bool open) {
    std::lock_guard lock(mu_);
    state_.day_open = open;
}

void DatecsEmulator::set_progress(int lines, Millis gap) {
    std::lock_guard lock(mu_);
    progress_lines_ = lines;
    gap_ = gap;
}

void DatecsEmulator::set_stall(bool stall) {
    std::lock_guard lock(mu_);
    stall_ = stall;
}

DatecsEmulator::State DatecsEmulator::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

Actions DatecsEmulator::answer(const Bytes& request) {
    std::lock_guard lock(mu_);
    auto parts = split_fields(request, '|');
    // Id, checksum, sn, the fourth field and a command make five parts at least; the fourth field
    // is not compared.
    if (parts.size() < 5 || parts[0] != kId) return {};  // not a frame of ours: ignored
    const std::string& sn = parts[2];
    // Starts at the bar before sn. For "DPHU|99|7|1|OP" the offset is 4 + 2 + 1 = 7. An empty
    // checksum field skips the comparison below.
    std::string tail = request.substr(parts[0].size() + parts[1].size() + 1);
    if (!parts[1].empty() && parts[1] != crc_text(tail)) {
        return {Action::send(line(sn, "-1", "Hibás ellenőrzőösszeg"))};
    }
    // The command stays at index 0, so the size checks below count it too: OP needs three
    // parameters.
    std::vector<std::string> body(parts.begin() + 4, parts.end());
    const std::string& cmd = body[0];
    auto error = [&](const std::string& m) { return Actions{Action::send(line(sn, "-1", m))}; };
    std::string done_message;
    if (cmd == "OP") {
        if (state_.day_open) return error("Nap már meg van nyitva");
        if (body.size() != 4) return error("Hibás paraméter");
        state_.day_open = true;
        done_message = "Nap megnyitva";
    } else if (cmd == "DC") {
        if (!state_.day_open) return error("Nap nincs megnyitva");
        state_.day_open = false;
        done_message = "Napi zárás kész, Z=" + std::to_string(++state_.z_no);
        // The next receipt after a closing is number 1 again.
        state_.receipt_no = 0;
    } else if (cmd == "SLD") {
        if (!state_.day_open) return error("Napnyitás szükséges");
        if (body.size() < 8) return error("Hibás paraméter");
        int items = std::atoi(body[7].c_str());
        // Eight leading fields, five per item, then one or more pairs. Two items give 8 + 10 = 18,
        // so 20 or 22 fields pass and 21 do not.
        std::size_t want = 8 + static_cast<std::size_t>(items) * 5;
        if (items < 1 || body.size() < want + 2 || (body.size() - want) % 2 != 0) {
            return error("Hibás paraméter");
        }
        done_message = "Nyugta kész: " + std::to_string(++state_.receipt_no);
    } else if (cmd == "STORNO") {
        if (!state_.day_open) return error("Napnyitás szükséges");
        if (body.size() != 16 || body[1].empty() || body[1] == "0") {
            return error("Hibás paraméter");
        }
        done_message = "Sztornó kész";
    } else if (cmd == "RA" || cmd == "PO") {
        if (!state_.day_open) return error("Napnyitás szükséges");
        if (body.size() != 7) return error("Hibás paraméter");
        done_message = cmd == "RA" ? "Befizetés kész" : "Kifizetés kész";
    } else {
        return error("Ismeretlen parancs: " + cmd);
    }
    std::string joined = body[0];
    for (std::size_t i = 1; i < body.size(); ++i) joined += "|" + body[i];
    state_.printed.push_back(joined);
    Actions out;
    for (int i = 0; i < progress_lines_; ++i) {
        if (gap_.count() > 0) out.push_back(Action::pause_for(gap_));
        out.push_back(Action::send(line(sn, "0", "Nyomtatás folyamatban")));
    }
    // By now the document is recorded and the state advanced; only the final answer is held back.
    if (stall_) return out;
    if (gap_.count() > 0) out.push_back(Action::pause_for(gap_));
    out.push_back(Action::send(line(sn, "1", done_message)));
    return out;
}

}  // namespace fakereg
