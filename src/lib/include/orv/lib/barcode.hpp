#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace orv::lib {

class Runtime;

inline constexpr std::size_t kMaxBarcodeLineBytes = 4096;

using BarcodeSink = std::function<void(const std::string& code)>;

// Reads lines from fd until its end or a read error: each line without its line end and
// surrounding Unicode white space; blank lines dropped; a line that is not UTF-8 or longer than
// kMaxBarcodeLineBytes is skipped and reading goes on. A sink that throws is ignored.
void read_barcodes(int fd, const BarcodeSink& sink);

// The standard-input listener: started at most once per instance (one atomic exchange), on
// the runtime; later calls do nothing.
class BarcodeListener {
  public:
    // True when this call started the reader.
    bool start(Runtime& runtime, int fd, BarcodeSink sink);
    bool started() const { return started_.load(); }

    // The program's one listener, over standard input.
    static BarcodeListener& process_wide();

  private:
    std::atomic<bool> started_{false};
};

}  // namespace orv::lib
