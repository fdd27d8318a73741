// Usage: bench_gateway_journal [folder] [receipts ...]   (default: a temp folder; 10000 100000
// 1000000). Each size gets a folder of its own, filled once (kept for the next run) by a child
// process through the job store's and the journal's own code; then a gateway is started on it
// in another child, as `serve` starts it, and measured through its REST API: among others the
// memory a whole-journal answer takes and keeps, and the newest ten entries while whole reads
// are asked for by clients that leave at once or never read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.hpp"
#include "rg/app.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "rg/timefmt.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using asio::ip::tcp;
using Steady = std::chrono::steady_clock;

namespace {

// A busy studio: 100 000 receipts a year.
constexpr std::chrono::seconds SPACING{315};
// Receipts per store transaction and per journal write. With two lines a receipt, a full batch
// hands 4000 lines to write_lines at once.
constexpr long BATCH = 2000;
// Receipts whose lines a killed gateway left in the store's outbox.
constexpr long LEFT_IN_OUTBOX = 10;

// Ends the benchmark with status 1. Being [[noreturn]], it lets callers go on as if the checked
// condition held.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "benchmark failed: %s\n", what.c_str());
    std::exit(1);
}

double ms_since(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values:
// index 15 of 30, index 2 of 5. An empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The amounts have to agree with each other: 1000 + 2 * 1495 = 3990, which is also the cash
// payment and the computed total. Change one and the others must follow.
rg::Json receipt_payload(const std::string& ref) {
    return rg::Json{
        {"ref", ref},
        {"items",
         {{{"name", "Szolárium 10 perc"},
           {"qty", 1},
           {"gross_unit_price", 1000},
           {"vat_code", "27"},
           {"unit", "db"},
           {"discount", nullptr}},
          {{"name", "Napozókrém"},
           {"qty", 2},
           {"gross_unit_price", 1495},
           {"vat_code", "27"},
           {"unit", "db"},
           {"discount", nullptr}}}},
        {"payments", {{{"method", "CASH"}, {"amount", 3990}}}},
        {"customer", nullptr},
        {"note", nullptr},
        {"_computed",
         {{"total", 3990}, {"cash_part", 3990}, {"cash_rounded", 3990}, {"rounding", 0}}}};
}

// The child that fills `dir` with `n` receipts ending now, each DONE two seconds after its
// creation, and leaves the last few lines in the outbox as a killed gateway does.
void fill(const fs::path& dir, long n) {
    fs::create_directories(dir);
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(rg::TimePoint::clock::now());
    // The store and the journal hold copies of the clock, but the copies share this one time
    // point, so setting *at moves the stamps of both.
    auto at = std::make_shared<rg::TimePoint>(now);
    rg::Clock clock = [at] { return *at; };
    rg::JobStore store(dir / "gateway.db", rg::StoreOptions{.clock = clock});
    rg::Journal journal(dir / "journal", clock);
    rg::JournalEnds ends;
    // For n = 10000 the batches are four of 2000, one of 1990 up to receipt 9990, and a last one
    // of 10 that also goes to the outbox. With n of 10 or less there is a single batch, all of it
    // in the outbox.
    for (long first = 0; first < n;) {
        const long last_batch = n - LEFT_IN_OUTBOX;
        const long count = first < last_batch ? std::min(BATCH, last_batch - first) : n - first;
        const bool outbox = first >= last_batch;
        std::vector<rg::Journal::Line> lines;
        {
            rg::JobStore::Batch batch(store);
            // Times rise with i: receipt 0 lies n spacings before now and the last one a single
            // spacing before it, so the lines come out in the order of time.
            for (long i = first; i < first + count; ++i) {
                *at = now - (n - i) * SPACING;
                const std::string ref = "bench-" + std::to_string(i);
                const rg::Json payload = receipt_payload(ref);
                const rg::JobRecord job = store.create(ref, "b0", rg::Op::RECEIPT, payload).job;
                // Only builds the line, stamped with the current *at. The lines of a batch are
                // collected and written together after the transaction.
                lines.push_back(rg::Journal::line_of(
                    journal.entry(rg::journal_kind::JOB_CREATED, job.job_id, ref, "b0",
                                  rg::Op::RECEIPT, rg::Json{{"payload", payload}})));
                store.transition(job.job_id, rg::JobState::SENDING);
                *at += std::chrono::seconds(2);
                const rg::Json result = {
                    {"receipt_no", i + 1}, {"total", 3990}, {"ap", "A12345678"}};
                // The clock has moved on two seconds since SENDING, so the DONE state and the
                // journal line built next carry the later time.
                store.transition(job.job_id, rg::JobState::DONE,
                                 rg::TransitionFields{.result = result});
                lines.push_back(rg::Journal::line_of(journal.entry(
                    rg::journal_kind::JOB_STATE, job.job_id, ref, "b0", rg::Op::RECEIPT,
                    rg::Json{
                        {"state", rg::JobState::DONE}, {"result", result}, {"error", nullptr}})));
                // The last two elements are this receipt's created and state lines, added in the
                // order in which the journal gets them.
                if (outbox) {
                    store.outbox_add(lines[lines.size() - 2].text);
                    store.outbox_add(lines.back().text);
                }
            }
            batch.commit();
        }
        // Runs after the commit, so the journal does not get lines of jobs the store failed to
        // keep. The outbox batch is written here too, but `ends` is left alone: it still names the
        // place before those lines.
        const rg::JournalEnds after = journal.write_lines(lines);
        if (!outbox) ends = after;
        first += count;
    }
    // As the running gateway keeps them: where the journal ended after the lines that left the
    // outbox, and the jobs of the retention period only.
    *at = now;
    store.outbox_clear({}, ends);
    store.cleanup_jobs(90);
}

// A blocking client that opens a new connection for each call, so the times measured through it
// include connecting.
struct Http {
    unsigned short port;

    // Connection and protocol errors leave as exceptions. An HTTP error status does not; the
    // caller has to look at the result.
    http::response<http::string_body> call(http::verb verb, const std::string& target,
                                           const std::string& body = {}) const {
        asio::io_context io;
        beast::tcp_stream st(io);
        st.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::authorization, "Bearer bench");
        if (verb == http::verb::post) {
            req.set(http::field::content_type, "application/json");
            req.body() = body;
        }
        req.prepare_payload();
        http::write(st, req);
        beast::flat_buffer b;
        http::response_parser<http::string_body> parser;
        // Beast's default limit for a response body is 8 MiB, too small for large journal answers.
        // This raises it to 4 GiB.
        parser.body_limit(1ull << 32);
        http::read(st, b, parser);
        return parser.release();
    }
    // Turns a refused or broken connection into false, so that measure can poll while the gateway
    // is coming up.
    bool healthy() const {
        try {
            return call(http::verb::get, "/v1/health").result() == http::status::ok;
        } catch (const std::exception&) {
            return false;
        }
    }
};

// The gateway on `dir`, in a child process as `serve` runs it; writes its port to `port_fd`.
[[noreturn]] void serve(const fs::path& dir, int port_fd) {
    // This is a forked copy of the benchmark, so no exception may travel up into the parent's
    // code. Every way out ends in _Exit, which skips destructors and does not flush output
    // buffered before the fork.
    try {
        asio::io_context io{1};
        rg::Settings s;
        s.auth_token = "bench";
        s.data_dir = dir;
        s.device_config_path = dir / "none.json";
        s.log_level = "ERROR";
        s.device_config_json =
            R"({"devices":[{"id":"b0","kind":"cash_register","brand":"sim","connection":{"transport":"mock"},"options":{"print_delay_s":0}}]})";
        auto app = rg::app::create_app(io, s);
        app->startup();
        // Port 0 lets the system pick a free one; listen returns the port it got.
        const unsigned short port = app->listen("127.0.0.1", 0);
        // Written only after startup and listen have returned, so a parent that has read the port
        // can connect at once.
        if (::write(port_fd, &port, sizeof port) != sizeof port) std::_Exit(3);
        ::close(port_fd);
        io.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gateway: %s\n", e.what());
    }
    std::_Exit(2);
}

// Reads the VmRSS line of the process's status file. From "VmRSS:   51200 kB" substr(6) drops the
// label, and stol skips the blanks and stops at the unit, giving 51200. Without such a line the
// result is 0.
long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The first ten characters of the ISO form are the date, YYYY-MM-DD, as the from and to parameters
// take it.
std::string local_day(rg::TimePoint tp) { return rg::format_local_iso(tp).substr(0, 10); }

// The results for one journal size, which become one column of the table that main prints.
struct Column {
    long receipts = 0;
    // fill_s stays at -1 when the folder was already filled, since nothing was timed then.
    double fill_s = -1, journal_mb = 0, newest_ms = 0, day_ms = 0, restart_ms = 0, rss_mb = 0,
           receipt_idle_ms = 0, receipt_busy_ms = 0;
    std::size_t day_entries = 0;
    double first_day_ms = 0, whole_mb = 0, whole_s = 0, whole_peak_mb = 0, whole_kept_mb = 0,
           unread_mb = 0, newest10_alone_ms = 0, newest10_abandoned_ms = 0, newest10_unread_ms = 0;
};

// A connection that sends `target` (GET, with the bench token) and closes after the answer.
int send_request(unsigned short port, const std::string& target) {
    // The caller owns the returned socket and must close it. Leaving it unread, or closing it
    // straight away, is how measure plays the slow and the vanished client.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) die("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("connect");
    // "Connection: close" makes the end of the stream the end of the answer, which drain relies
    // on.
    const std::string req = "GET " + target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer bench\r\n"
                            "Connection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the gateway into an error return; otherwise
    // SIGPIPE would end the benchmark without a message.
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
        die("send");
    return fd;
}

// Reads the answer to `target` through and keeps none of it: the bytes it took.
std::size_t drain(unsigned short port, const std::string& target) {
    // The count includes the response headers. The status is not looked at, and a receive error
    // ends the loop just as the end of the stream does.
    const int fd = send_request(port, target);
    std::vector<char> buf(1 << 16);
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total;
}

// The gateway's resident memory at its highest while `work` runs, sampled every millisecond.
template <class Work>
long peak_rss_kib(pid_t pid, Work work) {
    std::atomic<bool> done{false};
    // Starts from a reading taken before the work, and one more is taken after the join, so even
    // work shorter than a sampling step has two readings. A peak between two samples can be
    // missed.
    std::atomic<long> peak{rss_kib(pid)};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), rss_kib(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak.load(), rss_kib(pid));
}

// Counts occurrences of the key "ts" instead of parsing the JSON. The number is right as long as
// an entry holds that quoted text exactly once.
std::size_t entries_in(const std::string& body) {
    std::size_t n = 0;
    for (std::size_t at = body.find("\"ts\""); at != std::string::npos;
         at = body.find("\"ts\"", at + 1))
        ++n;
    return n;
}

// Decimal megabytes, while the memory figures are divided by 1024 twice over from bytes.
double journal_mb(const fs::path& dir) {
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(dir / "journal")) bytes += e.file_size();
    return static_cast<double>(bytes) / 1e6;
}

// The order matters: the queries that depend on a fresh start come first, then the repeated ones,
// and the receipts last because they add to the journal. The gateway is killed at the end, while
// the filled folder stays for the next run.
Column measure(const fs::path& base, long n) {
    Column c;
    c.receipts = n;
    const fs::path dir = base / ("receipts-" + std::to_string(n));
    // The marker is written only after the child has ended well. A folder without it may be half
    // filled, so it is wiped and filled again.
    if (!fs::exists(dir / "filled")) {
        fs::remove_all(dir);
        const auto t = Steady::now();
        // The memory the filling takes goes away with this child. Done in the parent, it would be
        // carried into the gateway forked below and distort its figures.
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                fill(dir, n);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "fill: %s\n", e.what());
                std::_Exit(1);
            }
            // _Exit keeps the child from flushing a copy of the parent's buffered output, which
            // would print the folder line twice when stdout is not a terminal.
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("filling " + dir.string());
        c.fill_s = ms_since(t) / 1000;
        std::ofstream(dir / "filled") << n << "\n";
    }
    c.journal_mb = journal_mb(dir);

    int fds[2];
    if (::pipe(fds) != 0) die("pipe");
    // Taken before the fork, so restart_ms covers making the process, the start-up and the first
    // healthy answer.
    const auto started = Steady::now();
    const pid_t gw = ::fork();
    if (gw == 0) {
        ::close(fds[0]);
        serve(dir, fds[1]);
    }
    ::close(fds[1]);
    unsigned short port = 0;
    // The parent's copy of the write end is closed by now. If the child ends before writing its
    // port, the read returns 0 at once instead of waiting for good.
    if (::read(fds[0], &port, sizeof port) != sizeof port) die("the gateway did not start");
    ::close(fds[0]);
    const Http api{port};
    // Polls without a pause, so the measured time is off by about one request at most. After 600
    // seconds it gives up.
    while (!api.healthy()) {
        if (ms_since(started) > 600'000) die("no healthy answer");
    }
    c.restart_ms = ms_since(started);

    // Yesterday is a complete day. In a freshly filled folder of enough receipts it holds about
    // 86400 / 315 = 274 of them, two entries each.
    const std::string day = local_day(rg::TimePoint::clock::now() - std::chrono::hours(24));
    // Median of five requests in turn, each on its own connection and read to the end. `entries`
    // receives the count from the last answer; counting happens after the clock has stopped.
    auto timed = [&](const std::string& target, std::size_t* entries = nullptr) {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i) {
            const auto t = Steady::now();
            auto res = api.call(http::verb::get, target);
            v.push_back(ms_since(t));
            if (res.result() != http::status::ok) die(target + ": " + res.body());
            if (entries) *entries = entries_in(res.body());
        }
        return median(v);
    };
    // A day right after the start, while the start-up may still be learning the files' day
    // order (the query then waits for that file to be learnt).
    {
        // Two days back, a different day from the one timed repeatedly below, which is yesterday.
        const std::string day = local_day(rg::TimePoint::clock::now() - std::chrono::hours(48));
        const auto t = Steady::now();
        drain(port, "/v1/journal?from=" + day + "&to=" + day);
        c.first_day_ms = ms_since(t);
    }
    // The whole journal, first thing after the start: the memory it takes while it is made
    // and sent, and what the gateway keeps of it afterwards.
    {
        // The baseline for both memory figures: they are growth over this reading, not totals.
        const long before = rss_kib(gw);
        std::size_t bytes = 0;
        const auto t = Steady::now();
        const long peak = peak_rss_kib(gw, [&] { bytes = drain(port, "/v1/journal?order=asc"); });
        c.whole_s = ms_since(t) / 1000;
        c.whole_mb = static_cast<double>(bytes) / 1e6;
        c.whole_peak_mb = static_cast<double>(peak - before) / 1024;
        // Read once the answer has been received in full and the sampler has ended, so it shows
        // what was not given back by then.
        c.whole_kept_mb = static_cast<double>(rss_kib(gw) - before) / 1024;
    }
    // The newest ten: alone, while 30 clients ask for the whole journal and hang up at once,
    // and while 8 ask for it and never read.
    const std::string newest10 = "/v1/journal?limit=10";
    {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i) {
            const auto t = Steady::now();
            drain(port, newest10);
            v.push_back(ms_since(t));
        }
        c.newest10_alone_ms = median(v);
    }
    {
        // These sockets close as soon as the request is sent, so the gateway may still be busy
        // with them when the next query arrives. It is timed once, since a repeat would meet a
        // gateway that had already recovered.
        for (int i = 0; i < 30; ++i) ::close(send_request(port, "/v1/journal"));
        const auto t = Steady::now();
        drain(port, newest10);
        c.newest10_abandoned_ms = ms_since(t);
    }
    {
        const long before = rss_kib(gw);
        std::vector<int> unread;
        for (int i = 0; i < 8; ++i) unread.push_back(send_request(port, "/v1/journal"));
        // Gives the gateway time to produce what it will for clients that take nothing, so that
        // the query and the memory reading meet a settled state.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto t = Steady::now();
        drain(port, newest10);
        c.newest10_unread_ms = ms_since(t);
        // Must be read before the sockets are closed, while the gateway still holds whatever it
        // keeps for them.
        c.unread_mb = static_cast<double>(rss_kib(gw) - before) / 1024;
        for (int fd : unread) ::close(fd);
    }

    const std::string newest = "/v1/journal?order=desc&limit=500";
    const std::string one_day = "/v1/journal?from=" + day + "&to=" + day;
    std::size_t newest_entries = 0;
    c.newest_ms = timed(newest, &newest_entries);
    // A shorter answer would make the time meaningless. The filling writes two entries per
    // receipt, so 250 receipts give just 500.
    if (newest_entries != 500) die("the newest 500 gave " + std::to_string(newest_entries));
    c.day_ms = timed(one_day, &c.day_entries);
    c.rss_mb = static_cast<double>(rss_kib(gw)) / 1024;

    // The folder outlives the run, so the refs carry the process id to set them apart from those
    // of earlier runs.
    api.call(http::verb::post, "/v1/devices/b0/day/open?wait=10",
             R"({"ref":"open-)" + std::to_string(::getpid()) + "-" + std::to_string(n) +
                 R"(","float_amount":0})");
    int seq = 0;
    // `wait` holds the POST open while the job runs, so the time of one request is the time to
    // DONE. An answer without DONE ends the benchmark. `seq` lives outside the lambda so that the
    // second call does not repeat refs of the first.
    auto receipts = [&](int count) {
        std::vector<double> v;
        for (int i = 0; i < count; ++i) {
            const std::string body =
                R"({"ref":"probe-)" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-" +
                std::to_string(seq++) +
                R"(","items":[{"name":"Szolárium","gross_unit_price":1000,"vat_code":"27"}],"payments":[{"method":"CARD"}]})";
            const auto t = Steady::now();
            auto res = api.call(http::verb::post, "/v1/devices/b0/receipts?wait=30", body);
            v.push_back(ms_since(t));
            if (res.body().find("\"DONE\"") == std::string::npos) die("receipt: " + res.body());
        }
        return median(v);
    };
    c.receipt_idle_ms = receipts(30);
    // Two readers ask without a pause, one for the newest entries and one for a whole day, while
    // the same 30 receipts are timed again.
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            while (!stop) api.call(http::verb::get, r == 0 ? newest : one_day);
        });
    c.receipt_busy_ms = receipts(30);
    stop = true;
    // The readers have to be finished before the gateway is killed: a call that failed in one of
    // them would throw out of its thread and end the benchmark.
    for (auto& t : readers) t.join();
    c.rss_mb = std::max(c.rss_mb, static_cast<double>(rss_kib(gw)) / 1024);

    ::kill(gw, SIGKILL);
    ::waitpid(gw, nullptr, 0);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = bench::work_folder(argc, argv, "rg_bench_journal_");
    std::vector<long> sizes;
    // Sizes start at the second argument because the first is the folder, so sizes cannot be given
    // without one.
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};
    std::printf("folder %s\n", base.c_str());
    std::vector<Column> cols;
    for (long n : sizes) {
        std::fprintf(stderr, "%ld receipts...\n", n);
        cols.push_back(measure(base, n));
    }
    // Prints one figure across the sizes. `fmt` is a floating-point format, so `value` must return
    // a double; that is why the lambdas for counts cast.
    auto row = [&](const char* name, auto value, const char* fmt) {
        std::printf("%-44s", name);
        for (const auto& c : cols) std::printf(fmt, value(c));
        std::printf("\n");
    };
    row(
        "receipts", [](const Column& c) { return static_cast<double>(c.receipts); }, "%14.0f");
    row(
        "fill, s (- when kept from a run before)", [](const Column& c) { return c.fill_s; },
        "%14.1f");
    row(
        "journal on disk, MB", [](const Column& c) { return c.journal_mb; }, "%14.0f");
    row(
        "newest 500 entries, ms", [](const Column& c) { return c.newest_ms; }, "%14.1f");
    row(
        "one day's entries, ms", [](const Column& c) { return c.day_ms; }, "%14.1f");
    row(
        "  entries of that day", [](const Column& c) { return static_cast<double>(c.day_entries); },
        "%14.0f");
    row(
        "restart to a healthy /v1/health, ms", [](const Column& c) { return c.restart_ms; },
        "%14.1f");
    row(
        "gateway memory after the queries, MB", [](const Column& c) { return c.rss_mb; }, "%14.1f");
    row(
        "receipt to DONE, idle, median ms", [](const Column& c) { return c.receipt_idle_ms; },
        "%14.1f");
    row(
        "receipt to DONE during queries, median ms",
        [](const Column& c) { return c.receipt_busy_ms; }, "%14.1f");
    row(
        "one day's entries right after the start, ms",
        [](const Column& c) { return c.first_day_ms; }, "%14.1f");
    row(
        "whole journal answer, MB", [](const Column& c) { return c.whole_mb; }, "%14.0f");
    row(
        "whole journal answer, s", [](const Column& c) { return c.whole_s; }, "%14.1f");
    row(
        "  gateway memory at its peak meanwhile, +MB",
        [](const Column& c) { return c.whole_peak_mb; }, "%14.1f");
    row(
        "  gateway memory kept afterwards, +MB", [](const Column& c) { return c.whole_kept_mb; },
        "%14.1f");
    row(
        "newest 10 entries alone, median ms", [](const Column& c) { return c.newest10_alone_ms; },
        "%14.1f");
    row(
        "  after 30 whole reads asked and left, ms",
        [](const Column& c) { return c.newest10_abandoned_ms; }, "%14.1f");
    row(
        "  while 8 whole reads go unread, ms", [](const Column& c) { return c.newest10_unread_ms; },
        "%14.1f");
    row(
        "  memory of the 8 unread whole reads, +MB", [](const Column& c) { return c.unread_mb; },
        "%14.1f");
    return 0;
}
