// Receipts through the REST API to DONE on acknowledging simulators (1 and 4 devices), against
// the durable writes one receipt needs, measured in the same run.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "rg/app.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Covers the whole process, so gateways and clients living in it are counted together.
long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Picks the value at index p * size of the sorted copy, without interpolation: for 200 values p50
// is index 100 and p99 index 198. The clamp keeps p = 1 inside the list, and an empty list gives
// 0.
double pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// Processor time of this process's threads so far, and the time they were ready to run but
// waited for a processor, in milliseconds, summed by thread name.
struct ThreadTime {
    double run_ms = 0, ready_ms = 0;
};
std::map<std::string, ThreadTime> thread_cpu_ms() {
    std::map<std::string, ThreadTime> out;
    std::error_code ec;
    // The first two numbers of schedstat are nanoseconds spent running and nanoseconds spent
    // waiting on a run queue. A thread that ends while it is being looked at fails to read and is
    // left out.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::ifstream sched(task.path() / "schedstat");
        std::string name;
        double run_ns = 0, ready_ns = 0;
        if (std::getline(comm, name) && (sched >> run_ns >> ready_ns)) {
            // Threads with the same name add up in one entry, as the loop threads of several
            // gateways do.
            out[name].run_ms += run_ns / 1e6;
            out[name].ready_ms += ready_ns / 1e6;
        }
    }
    return out;
}

// The outcome of one call to Gateway::round. Latencies are in milliseconds, the rate in receipts
// per second of wall time.
struct Round {
    int clients = 0;
    std::size_t receipts = 0;
    double p50 = 0, p99 = 0, rate = 0;
    // Per thread name: processor milliseconds per receipt during the round, and milliseconds
    // per receipt spent ready but waiting for a processor (a shared machine's share).
    std::map<std::string, double> cpu_per_receipt;
    // Filled with the same names as cpu_per_receipt; print_round looks them up with at(), which
    // throws for a missing one.
    std::map<std::string, double> ready_per_receipt;
};

// One gateway with `devices` simulators in a fresh folder, serving on a loop of its own.
class Gateway {
  public:
    // Start-up and listening happen on the calling thread before the loop thread exists. Only then
    // can the day-open requests be answered, since they need the loop running. When the
    // constructor returns, a day has been requested on each device.
    Gateway(int devices, double print_delay_s) : devices_(devices) {
        dir_ = std::filesystem::temp_directory_path() /
               ("rg-bench-" + std::to_string(::getpid()) + "-" + std::to_string(devices));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        rg::Settings s;
        s.auth_token = "bench";
        s.data_dir = dir_;
        s.device_config_path = dir_ / "none.json";
        s.log_level = "WARNING";
        std::string list;
        for (int d = 0; d < devices; ++d) {
            // The list is joined by hand, so the comma goes before every device but the first. Two
            // devices get the ids b0 and b1, the names the request paths use.
            if (d) list += ",";
            list +=
                R"({"id":"b)" + std::to_string(d) +
                R"(","kind":"cash_register","brand":"sim","connection":{"transport":"mock"},"options":{"print_delay_s":)" +
                std::to_string(print_delay_s) + "}}";
        }
        s.device_config_json = R"({"devices":[)" + list + "]}";
        app_ = rg::app::create_app(io_, s);
        app_->startup();
        port_ = app_->listen("127.0.0.1", 0);
        // The "rg-" prefix matters: round() reports only threads whose names start with it, which
        // keeps the client threads out of the processor figures.
        loop_ = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "rg-loop");
            io_.run();
        });
        for (int d = 0; d < devices; ++d) {
            asio::io_context cio;
            beast::tcp_stream st(cio);
            st.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
            request(st, "/v1/devices/b" + std::to_string(d) + "/day/open?wait=10",
                    R"({"ref":"open)" + std::to_string(d) + R"(","float_amount":0})");
        }
    }
    // The order is fixed. Serving is stopped on the loop's own thread, the join makes sure nothing
    // runs there any more, and only then are the app's loop objects released and the app
    // destroyed. The folder goes last, when the app that works in it is gone.
    ~Gateway() {
        asio::post(io_, [this] {
            app_->stop_serving();
            io_.stop();
        });
        loop_.join();
        app_->release_loop_objects();
        app_.reset();
        std::filesystem::remove_all(dir_);
    }

    int devices() const { return devices_; }
    // Answers to a receipt sent with `wait` that did not give it DONE.
    int not_done() const { return not_done_; }
    unsigned short port() const { return port_; }

    // Sends one request and waits for its answer on an open connection, which the caller may use
    // again. The read buffer is local, which works because there is no second request under way on
    // the same stream.
    static http::response<http::string_body> request(beast::tcp_stream& st,
                                                     const std::string& target,
                                                     const std::string& body) {
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::authorization, "Bearer bench");
        req.set(http::field::content_type, "application/json");
        req.body() = body;
        req.prepare_payload();
        http::write(st, req);
        beast::flat_buffer b;
        http::response<http::string_body> res;
        http::read(st, b, res);
        return res;
    }

    // Receipts to DONE from `clients` clients at once, spread over the devices.
    Round round(int clients, int per_client) {
        // One list per client. A thread appends only to its own, so no lock is needed, and they
        // are merged after the joins.
        std::vector<std::vector<double>> lat(clients);
        const auto cpu0 = thread_cpu_ms();
        const auto t0 = Clock::now();
        std::vector<std::thread> ts;
        for (int c = 0; c < clients; ++c)
            ts.emplace_back([&, c] {
                ::pthread_setname_np(::pthread_self(), "bench-client");
                // A client keeps one connection for all its receipts. Connecting is therefore part
                // of the round's wall time but not of the single latencies.
                asio::io_context cio;
                beast::tcp_stream st(cio);
                st.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
                // Clients are dealt out by remainder: 64 clients on 4 devices make 16 for each.
                const std::string target =
                    "/v1/devices/b" + std::to_string(c % devices_) + "/receipts?wait=30";
                for (int i = 0; i < per_client; ++i) {
                    // seq_ belongs to the gateway and keeps counting across rounds, so a ref is
                    // not used twice while this gateway lives.
                    const std::string body =
                        R"({"ref":"r)" + std::to_string(seq_++) +
                        R"(","items":[{"name":"Szolárium","gross_unit_price":1000,"vat_code":"27"}],"payments":[{"method":"CARD"}]})";
                    const auto a = Clock::now();
                    auto res = request(st, target, body);
                    lat[c].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                    // A receipt that missed DONE is counted and printed, yet its latency stays in
                    // the figures. The count is shown at the end, where the aim is 0.
                    if (res.body().find("\"DONE\"") == std::string::npos) {
                        ++not_done_;
                        std::cerr << res.body() << "\n";
                    }
                }
            });
        for (auto& t : ts) t.join();
        // Runs from before the first thread is made until the slowest client has finished, so the
        // rate includes the tail in which fewer clients are active.
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        std::vector<double> all;
        for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
        Round r{clients, all.size(), pct(all, 0.5), pct(all, 0.99), all.size() / secs, {}, {}};
        const auto cpu1 = thread_cpu_ms();
        for (const auto& [name, t] : cpu1) {
            if (name.rfind("rg-", 0) != 0 || all.empty()) continue;
            // A thread that was not there at the start counts from zero. The figure is the growth
            // over the round divided by its receipts: 320 ms over 640 receipts gives 0.5.
            auto before = cpu0.find(name);
            const ThreadTime t0 = before == cpu0.end() ? ThreadTime{} : before->second;
            r.cpu_per_receipt[name] = (t.run_ms - t0.run_ms) / all.size();
            r.ready_per_receipt[name] = (t.ready_ms - t0.ready_ms) / all.size();
        }
        return r;
    }

  private:
    int devices_;
    std::filesystem::path dir_;
    // Declared before app_, so it is destroyed after it; the app was created on this context and
    // must not outlive it.
    asio::io_context io_{1};
    std::unique_ptr<rg::app::App> app_;
    unsigned short port_ = 0;
    std::thread loop_;
    std::atomic<int> seq_{0};
    std::atomic<int> not_done_{0};
};

void print_round(int devices, const Round& r) {
    std::printf("devices=%d clients=%2d receipts=%4zu p50=%.2f ms p99=%.2f ms throughput=%.1f/s\n",
                devices, r.clients, r.receipts, r.p50, r.p99, r.rate);
    // The processor breakdown is printed only for the largest round, where the gateway is under
    // load.
    if (r.clients < 64) return;
    // Which gateway thread a receipt keeps busy, and how long (both gateways' threads of a name
    // together; the idle one adds next to nothing).
    std::printf("devices=%d clients=%2d processor ms per receipt:", devices, r.clients);
    for (const auto& [name, ms] : r.cpu_per_receipt)
        std::printf(" %s %.3f (+%.3f waiting for a processor)", name.c_str(), ms,
                    r.ready_per_receipt.at(name));
    std::printf("\n");
}

// Receipts from 1, 8 and 64 clients.
std::vector<Round> run_rounds(Gateway& gw) {
    std::vector<Round> rounds;
    // The order is relied on later: main takes front() as the single client and back() as the 64
    // clients. The rounds send 1 * 200, 8 * 50 and 64 * 10 receipts.
    for (int clients : {1, 8, 64}) {
        const int per_client = clients == 1 ? 200 : clients == 8 ? 50 : 10;
        rounds.push_back(gw.round(clients, per_client));
        print_round(gw.devices(), rounds.back());
    }
    return rounds;
}

// Idle WebSocket clients: resident memory of this process (server and client ends) per client.
void ws_memory(Gateway& gw) {
    // Never run: the connects and handshakes are blocking calls, and afterwards the streams only
    // have to stay open. The vector keeps them alive until the second memory reading.
    asio::io_context cio;
    const long before = rss_kib();
    std::vector<std::unique_ptr<beast::websocket::stream<tcp::socket>>> clients;
    for (int i = 0; i < 1000; ++i) {
        auto ws = std::make_unique<beast::websocket::stream<tcp::socket>>(cio);
        ws->next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), gw.port()));
        ws->handshake("127.0.0.1", "/v1/events?token=bench");
        clients.push_back(std::move(ws));
    }
    // Leaves the server side a moment to finish setting up the last connections before memory is
    // read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long after = rss_kib();
    std::printf("1000 idle WS clients: +%ld KiB resident (%.1f KiB per client, both ends)\n",
                after - before, (after - before) / 1000.0);
}

// The durable writes one receipt makes (job row, three transitions, two journal lines), each
// on its own as the store and the journal do them, without HTTP, engine or driver.
double receipt_writes_per_second() {
    // A folder of its own, so these writes do not touch the data of the gateways, which are still
    // up but idle at this point.
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bench-ceiling-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    rg::JobStore store(dir / "ceiling.db");
    rg::Journal journal(dir / "journal");
    const int n = 200;
    const auto t0 = Clock::now();
    // One receipt after another on a single thread, so the result is the rate without any sharing
    // of writes between receipts. A gateway that groups writes can go above it.
    for (int i = 0; i < n; ++i) {
        auto job =
            store.create("c" + std::to_string(i), "b", rg::Op::RECEIPT, rg::Json::object()).job;
        journal.append(rg::journal_kind::JOB_CREATED, job.job_id, job.ref, "b", rg::Op::RECEIPT);
        store.transition(job.job_id, rg::JobState::SENDING);
        store.transition(job.job_id, rg::JobState::PRINTING);
        store.transition(job.job_id, rg::JobState::DONE, {.result = rg::Json::object()});
        journal.append(rg::journal_kind::JOB_STATE, job.job_id, job.ref, "b", rg::Op::RECEIPT);
    }
    const double rate = n / std::chrono::duration<double>(Clock::now() - t0).count();
    std::filesystem::remove_all(dir);
    return rate;
}

}  // namespace

// Usage: bench_gateway_rest [print_delay_s [device counts...]]  (default: 0, then 1 and 4)
int main(int argc, char** argv) {
    const double print_delay = argc > 1 ? std::atof(argv[1]) : 0.0;
    std::vector<int> device_counts;
    // At least one device, because round() takes the client number modulo the device count.
    for (int i = 2; i < argc; ++i) device_counts.push_back(std::max(1, std::atoi(argv[i])));
    if (device_counts.empty()) device_counts = {1, 4};
    std::printf("simulator print delay %.3f s\n", print_delay);

    // Every gateway stays up for the whole run, so the alternating rounds below meet them alike.
    std::map<int, std::unique_ptr<Gateway>> gateways;
    std::map<int, std::vector<Round>> by_devices;
    for (std::size_t i = 0; i < device_counts.size(); ++i) {
        // A count given twice reuses its gateway, and the later rounds replace the earlier ones in
        // by_devices. The idle WebSocket clients are measured once, after the first entry.
        auto& gw = gateways[device_counts[i]];
        if (!gw) gw = std::make_unique<Gateway>(device_counts[i], print_delay);
        by_devices[device_counts[i]] = run_rounds(*gw);
        if (i == 0) ws_memory(*gw);
    }

    const double ceiling = receipt_writes_per_second();
    // Rate turned into time: 250 receipts a second would mean 4 ms of writes for one receipt, the
    // yardstick for the single-client median below.
    const double one_receipt_ms = 1000.0 / ceiling;
    std::printf("store ceiling=%.1f receipts/s (one receipt's writes %.2f ms)\n", ceiling,
                one_receipt_ms);
    for (const auto& [devices, rounds] : by_devices) {
        std::printf("devices=%d: 1 client p50 / one receipt's writes = %.2f (aim <= 2)\n", devices,
                    rounds.front().p50 / one_receipt_ms);
        std::printf("devices=%d: 64 clients / ceiling = %.2f\n", devices,
                    rounds.back().rate / ceiling);
    }
    for (const auto& [devices, gw] : gateways)
        std::printf("devices=%d: answers not DONE = %d (aim 0)\n", devices, gw->not_done());
    // What follows compares one device with four, so it needs both gateways. Other device counts
    // end here.
    if (!gateways.count(1) || !gateways.count(4)) return 0;
    std::printf("64 clients: 4 devices / 1 device = %.2f (aim >= 3)\n",
                by_devices[4].back().rate / by_devices[1].back().rate);
    // A shared machine's disk and processors change speed from second to second: 64-client
    // rounds on one and on four devices taken in turn, each pair's ratio, and their median.
    std::vector<double> ratios;
    // Keyed by device count, then thread name, with one value per pair, so that a median can be
    // taken over the pairs.
    std::map<int, std::map<std::string, std::vector<double>>> cpu;
    for (int pair = 0; pair < 5; ++pair) {
        // The two rounds of a pair run back to back and only their ratio is kept, so a slow spell
        // of the machine tends to hit both sides alike.
        const Round one = gateways[1]->round(64, 10);
        const Round four = gateways[4]->round(64, 10);
        for (const auto& [name, ms] : one.cpu_per_receipt) cpu[1][name].push_back(ms);
        for (const auto& [name, ms] : four.cpu_per_receipt) cpu[4][name].push_back(ms);
        ratios.push_back(four.rate / one.rate);
        std::printf("pair %d: 1 device %.1f/s, 4 devices %.1f/s, ratio %.2f\n", pair + 1, one.rate,
                    four.rate, ratios.back());
    }
    // Of five ratios pct picks index 2, the middle one, so one or two disturbed pairs do not
    // decide the result.
    std::printf("64 clients, pairs in turn: median 4 devices / 1 device = %.2f (aim >= 3)\n",
                pct(ratios, 0.5));
    for (const auto& [devices, by_name] : cpu) {
        std::printf("64 clients, pairs in turn: devices=%d median processor ms per receipt:",
                    devices);
        for (const auto& [name, v] : by_name) std::printf(" %s %.3f", name.c_str(), pct(v, 0.5));
        std::printf("\n");
    }
    // The counters are not reset, so these totals include the answers already reported above.
    for (const auto& [devices, gw] : gateways)
        std::printf("devices=%d: answers not DONE after the pairs = %d (aim 0)\n", devices,
                    gw->not_done());
}
