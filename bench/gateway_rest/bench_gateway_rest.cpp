// Receipts through the REST API to DONE on an acknowledging simulator without print delay.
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
#include <thread>
#include <vector>

#include "rg/app.hpp"
#include "rg/job_store.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

}  // namespace

int main() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rg-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    rg::Settings s;
    s.auth_token = "bench";
    s.data_dir = dir;
    s.device_config_path = dir / "none.json";
    s.log_level = "WARNING";
    s.device_config_json =
        R"({"devices":[{"id":"b","kind":"cash_register","brand":"sim","connection":{"transport":"mock"},"options":{"print_delay_s":0}}]})";
    asio::io_context io(1);
    auto app = rg::app::create_app(io, s);
    app->startup();
    const unsigned short port = app->listen("127.0.0.1", 0);
    std::thread loop([&] { io.run(); });

    auto request = [&](beast::tcp_stream& st, const std::string& target, const std::string& body) {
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
    };
    {
        asio::io_context cio;
        beast::tcp_stream st(cio);
        st.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        request(st, "/v1/devices/b/day/open?wait=10", R"({"ref":"open","float_amount":0})");
    }
    std::atomic<int> seq{0};
    double rest_rate_64 = 0;
    for (int clients : {1, 8, 64}) {
        const int per_client = clients == 1 ? 200 : clients == 8 ? 50 : 10;
        std::vector<std::vector<double>> lat(clients);
        const auto t0 = Clock::now();
        std::vector<std::thread> ts;
        for (int c = 0; c < clients; ++c)
            ts.emplace_back([&, c] {
                asio::io_context cio;
                beast::tcp_stream st(cio);
                st.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
                for (int i = 0; i < per_client; ++i) {
                    const std::string body =
                        R"({"ref":"r)" + std::to_string(seq++) +
                        R"(","items":[{"name":"Szolárium","gross_unit_price":1000,"vat_code":"27"}],"payments":[{"method":"CARD"}]})";
                    const auto a = Clock::now();
                    auto res = request(st, "/v1/devices/b/receipts?wait=30", body);
                    lat[c].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                    if (res.body().find("\"DONE\"") == std::string::npos)
                        std::cerr << res.body() << "\n";
                }
            });
        for (auto& t : ts) t.join();
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        std::vector<double> all;
        for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
        const double rate = all.size() / secs;
        if (clients == 64) rest_rate_64 = rate;
        std::printf("clients=%2d receipts=%4zu p50=%.2f ms p99=%.2f ms throughput=%.1f/s\n",
                    clients, all.size(), pct(all, 0.5), pct(all, 0.99), rate);
    }

    // The store's durable-write ceiling for the same writes a receipt makes (create and three
    // transitions), without HTTP, engine or driver.
    {
        rg::JobStore store(dir / "ceiling.db");
        const int n = 200;
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) {
            auto job =
                store.create("c" + std::to_string(i), "b", rg::Op::RECEIPT, rg::Json::object()).job;
            store.transition(job.job_id, rg::JobState::SENDING);
            store.transition(job.job_id, rg::JobState::PRINTING);
            store.transition(job.job_id, rg::JobState::DONE, {.result = rg::Json::object()});
        }
        const double rate = n / std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("store ceiling=%.1f jobs/s  REST(64 clients)/ceiling=%.2f\n", rate,
                    rest_rate_64 / rate);
    }

    // Idle WebSocket clients: resident memory of this process (server and client ends) per client.
    {
        asio::io_context cio;
        const long before = rss_kib();
        std::vector<std::unique_ptr<beast::websocket::stream<tcp::socket>>> clients;
        for (int i = 0; i < 1000; ++i) {
            auto ws = std::make_unique<beast::websocket::stream<tcp::socket>>(cio);
            ws->next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            ws->handshake("127.0.0.1", "/v1/events?token=bench");
            clients.push_back(std::move(ws));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long after = rss_kib();
        std::printf("1000 idle WS clients: +%ld KiB resident (%.1f KiB per client, both ends)\n",
                    after - before, (after - before) / 1000.0);
    }
    asio::post(io, [&] {
        app->stop_serving();
        io.stop();
    });
    loop.join();
    app->release_loop_objects();
    std::filesystem::remove_all(dir);
}
