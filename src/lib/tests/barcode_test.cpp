/*
 * Feeds raw bytes through a pipe into the barcode reader and checks which codes come out, first by
 * calling read_barcodes directly and then through the command that starts the listener. In the
 * direct tests the codes gather in a vector, and closing the write end is what lets the reader
 * return. The listener test looks at the events recorded by the host instead, so it has to wait
 * for them to arrive.
 */
#include "orv/lib/barcode.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "orv/lib/testing/harness.hpp"

using namespace orv::lib;
using namespace orv::lib::testing;

namespace {

struct Pipe {
    int r = -1;
    int w = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        r = fds[0];
        w = fds[1];
    }
    ~Pipe() {
        close_write();
        ::close(r);
    }
    void write(const std::string& s) const {
        EXPECT_EQ(::write(w, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    void close_write() {
        if (w >= 0) ::close(w);
        // The destructor calls this again, so the reset to -1 keeps a descriptor that is already
        // closed from being closed twice.
        w = -1;
    }
};

std::vector<std::string> read_all(const std::string& input) {
    Pipe p;
    std::vector<std::string> codes;
    // A pipe holds a limited amount, so a long input written before reading starts could block for
    // good; the second thread writes while read_barcodes drains.
    std::thread writer([&] {
        p.write(input);
        p.close_write();
    });
    read_barcodes(p.r, [&](const std::string& c) { codes.push_back(c); });
    writer.join();
    return codes;
}

}  // namespace

TEST(BarcodeReader, TrimsDropsBlanksAndSkipsBadLines) {
    struct Case {
        std::string input;
        std::vector<std::string> codes;
    };
    const std::string too_long(kMaxBarcodeLineBytes + 1, '7');
    const Case cases[] = {
        {"  ABC123 \r\n\n   \nXYZ", {"ABC123", "XYZ"}},
        {"5991234567890\r\n \t5991234567890 \n5991234567890",
         {"5991234567890", "5991234567890", "5991234567890"}},
        {"\xC2\xA0"
         "K-1\xC2\xA0\n\t\r\n",
         {"K-1"}},
        {"good1\n\xFF\xFE bad\ngood2\n", {"good1", "good2"}},
        {"a\n" + too_long + "\nb\n", {"a", "b"}},
        {"", {}},
        {"\n\n\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        EXPECT_EQ(read_all(c.input), c.codes);
    }
}

TEST(BarcodeReader, SinkFailureDoesNotStopReading) {
    Pipe p;
    p.write("one\ntwo\n");
    p.close_write();
    std::vector<std::string> got;
    read_barcodes(p.r, [&](const std::string& c) {
        got.push_back(c);
        // Thrown after the code is stored: "two" in the result shows that the failure on "one" did
        // not end the loop.
        throw std::runtime_error("emit failed");
    });
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
}

TEST(BarcodeListener, CommandStartsOneReaderThatReachesEveryWindow) {
    Pipe p;
    ShellSettings settings = default_shell_settings();
    settings.barcode_fd = p.r;
    CommandHarness h(settings);
    for (int i = 0; i < 3; ++i) {
        auto r = h.call("start_stdin_barcode_listener");
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.value.is_null());
    }
    EXPECT_TRUE(h.barcode.started());
    p.write("  ABC123 \r\n\n   \nXYZ");
    // XYZ has no newline after it, so the end of the input is what completes the second code.
    p.close_write();
    ASSERT_EQ(h.host.wait_for_events(2, std::chrono::seconds(60)), 2u);
    // Give a second reader (if one had been started) no chance to go unseen: the pipe is at its
    // end, so wait for the listener's own end through a fresh start attempt being refused.
    EXPECT_FALSE(h.barcode.start(h.runtime, p.r, [](const std::string&) {}));
    auto events = h.host.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "stdin-barcode");
    EXPECT_FALSE(events[0].label.has_value());
    EXPECT_EQ(events[0].payload, "ABC123");
    EXPECT_EQ(events[1].payload, "XYZ");
}
