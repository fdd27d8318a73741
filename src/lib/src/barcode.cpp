/*
 * Turns the bytes read from a file descriptor into barcodes. read_barcodes cuts the stream at line
 * feeds, deliver cleans each line and passes what is left to the sink, and BarcodeListener puts
 * that blocking loop on the runtime.
 */
#include "orv/lib/barcode.hpp"

#include <unistd.h>

#include <cerrno>

#include "orv/lib/runtime.hpp"
#include "orv/lib/utf8.hpp"

namespace orv::lib {
namespace {

void deliver(std::string& line, const BarcodeSink& sink) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // This check comes before the trim because trim_unicode_space needs valid UTF-8; a bad line is
    // dropped whole, not repaired.
    if (utf8_error(line)) {
        return;
    }
    std::string_view code = trim_unicode_space(line);
    if (code.empty()) {
        return;
    }
    // A throwing sink costs this one code; the read loop carries on with the next line.
    try {
        sink(std::string(code));
    } catch (...) {
    }
}

}  // namespace

void read_barcodes(int fd, const BarcodeSink& sink) {
    std::string line;
    bool overlong = false;  // the current line passed the limit: skip it up to its end
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (c == '\n') {
                if (!overlong) {
                    deliver(line, sink);
                }
                line.clear();
                overlong = false;
            } else if (!overlong) {
                line.push_back(c);
                // A line of exactly kMaxBarcodeLineBytes bytes still passes, and a carriage return
                // at its end counts towards that size.
                if (line.size() > kMaxBarcodeLineBytes) {
                    overlong = true;
                    line.clear();
                }
            }
        }
    }
    // Input that ends without a line feed still yields its last code.
    if (!overlong && !line.empty()) {
        deliver(line, sink);
    }
}

bool BarcodeListener::start(Runtime& runtime, int fd, BarcodeSink sink) {
    if (started_.exchange(true)) {
        return false;
    }
    runtime.spawn([fd, sink = std::move(sink)] { read_barcodes(fd, sink); });
    return true;
}

BarcodeListener& BarcodeListener::process_wide() {
    static BarcodeListener listener;
    return listener;
}

}  // namespace orv::lib
