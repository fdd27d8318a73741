#pragma once

// Makes a stand-in browser the user's default handler of http and https addresses, through the
// desktop's own association files (a desktop entry and mimeapps.list in fresh XDG folders), so
// the real "open in the default browser" path of the toolkit can be tested without starting a
// real browser. Schemes it does not take (mailto, tel) have no handler at all.
//
// The toolkit reads the XDG folders once, at its first use: construct this before anything else
// in the test process runs GLib (a static object of the test file does).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::standins {

class DefaultBrowser {
  public:
    DefaultBrowser();
    ~DefaultBrowser();
    DefaultBrowser(const DefaultBrowser&) = delete;
    DefaultBrowser& operator=(const DefaultBrowser&) = delete;

    // The addresses handed over so far, oldest first.
    std::vector<std::string> opened() const;
    // Waits (polling) until at least n addresses were handed over; answers opened().
    std::vector<std::string> wait_for(std::size_t n, std::chrono::milliseconds limit) const;

  private:
    std::filesystem::path root_;
    std::filesystem::path record_;
};

}  // namespace orv::standins
