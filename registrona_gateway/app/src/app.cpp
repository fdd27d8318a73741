#include "rg/app.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>

#include "rg/datecs_driver.hpp"
#include "rg/detect.hpp"
#include "rg/euro150_driver.hpp"
#include "rg/fiscat_driver.hpp"
#include "rg/job_engine.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "rg/k10_driver.hpp"
#include "rg/logging.hpp"
#include "rg/scheduler.hpp"
#include "rg/sim_driver.hpp"

namespace rg::app {

namespace asio = boost::asio;

namespace {

const logging::Logger& log() {
    static const logging::Logger l("registrona_gateway.app");
    return l;
}

const char* kDescription =
    "Egységes REST+WS API a pénztárgép-flotta felé (Orvanta-integráció). A gép-specifikus "
    "protokoll-tudás a driverekben él.";

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A list as operators know it from the log lines: ['a', 'b'].
std::string list_text(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += "'" + items[i] + "'";
    }
    return out + "]";
}

Json parse_document(const std::string& text, const std::string& where) {
    // The JSON reader would skip a byte-order mark silently; it is not JSON, and refusing it
    // beats guessing what else the editor that wrote it changed.
    if (text.starts_with("\xEF\xBB\xBF"))
        throw AssemblyError("Érvénytelen eszközkonfiguráció (" + where +
                            "): bájtsorrend-jellel (BOM) kezdődik; mentsd BOM nélküli UTF-8-ként");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw AssemblyError("Érvénytelen eszközkonfiguráció (" + where + "): " + e.what());
    }
}

std::string text_member(const Json& entry, const char* key, std::size_t index, bool required) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) {
        if (required)
            throw AssemblyError("Eszközkonfiguráció: a(z) " + std::to_string(index) +
                                ". eszköznél hiányzik a(z) '" + key + "' kulcs");
        return {};
    }
    if (!it->is_string())
        throw AssemblyError("Eszközkonfiguráció: a(z) " + std::to_string(index) + ". eszköz '" +
                            key + "' kulcsa nem szöveg");
    return it->get<std::string>();
}

Json object_member(const Json& entry, const char* key, std::size_t index) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return Json::object();
    if (!it->is_object())
        throw AssemblyError("Eszközkonfiguráció: a(z) " + std::to_string(index) + ". eszköz '" +
                            key + "' kulcsa nem objektum");
    return *it;
}

}  // namespace

Json resolve_connection(const Json& connection, const std::string& device_id,
                        const PortLister& ports) {
    const std::string transport =
        connection.contains("transport") && connection["transport"].is_string()
            ? connection["transport"].get<std::string>()
            : "serial";
    if (transport != "serial") return connection;
    Json conn = connection;
    const Json match = conn.contains("match") ? conn["match"] : Json();
    if (match.is_object() && !match.empty()) {
        if (auto port = resolve_match(ports, match)) {
            log().info("Match-feloldás: " + device_id + " -> " + *port + " (" +
                       dump_compact(match) + ")");
            conn["port"] = *port;
        } else {
            const bool no_port =
                !conn.contains("port") || conn["port"].is_null() ||
                (conn["port"].is_string() && conn["port"].get<std::string>().empty());
            if (no_port) {
                log().error("Match-feloldás SIKERTELEN (" + device_id +
                            "): " + dump_compact(match) + " — az eszköz offline-ként indul.");
                conn["port"] = "";
            }
        }
    }
    if (conn.contains("port") && conn["port"].is_string() &&
        !conn["port"].get<std::string>().empty()) {
        const Json hw = hw_identity_for_port(ports, conn["port"].get<std::string>());
        for (auto it = hw.begin(); it != hw.end(); ++it) conn[it.key()] = it.value();
    }
    return conn;
}

DeviceConfig load_device_config(const std::filesystem::path& path, const std::string& inline_text,
                                const PortLister& ports) {
    DeviceConfig config;
    const std::string inline_trimmed = trim(inline_text);
    Json doc;
    if (lower(inline_trimmed) == "auto") {
        config.devices = detect_devices(ports);
        std::vector<std::string> ids;
        for (const auto& d : config.devices) ids.push_back(d.id);
        log().info("Auto-detektált eszközök: " + list_text(ids));
        return config;
    }
    if (!inline_trimmed.empty()) {
        doc = parse_document(inline_trimmed, "GATEWAY_DEVICE_CONFIG_JSON");
    } else if (std::error_code ec; std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw AssemblyError("Az eszközkonfiguráció nem olvasható: " + path.string());
        std::ostringstream buf;
        buf << in.rdbuf();
        doc = parse_document(buf.str(), path.string());
    } else {
        log().warning("Nincs device_config (env-JSON és " + path.string() +
                      " sem) — üres eszköz-lista. Fejlesztéshez: GATEWAY_MOCK=1 ad mock-eszközt.");
        return config;
    }
    if (!doc.is_object()) throw AssemblyError("Az eszközkonfiguráció nem JSON-objektum");
    if (doc.contains("vat_profile")) {
        const Json& vp = doc["vat_profile"];
        auto profile =
            vp.is_string() ? vat_profile_from_string(vp.get<std::string>()) : std::nullopt;
        if (!profile)
            throw AssemblyError("Ismeretlen vat_profile: " + dump_compact(vp) +
                                " (normal vagy aam)");
        config.vat_profile = *profile;
    }
    Json devices =
        doc.contains("devices") && !doc["devices"].is_null() ? doc["devices"] : Json::array();
    if (!devices.is_array())
        throw AssemblyError("Az eszközkonfiguráció 'devices' kulcsa nem lista");
    std::size_t index = 0;
    for (const Json& entry : devices) {
        ++index;
        if (!entry.is_object())
            throw AssemblyError("Eszközkonfiguráció: a(z) " + std::to_string(index) +
                                ". eszköz nem objektum");
        DeviceDescriptor d;
        d.id = text_member(entry, "id", index, true);
        d.kind = text_member(entry, "kind", index, true);
        d.brand = text_member(entry, "brand", index, true);
        d.model = text_member(entry, "model", index, false);
        if (entry.contains("ap_number") && entry["ap_number"].is_string())
            d.ap_number = entry["ap_number"].get<std::string>();
        d.options = object_member(entry, "options", index);
        d.connection = resolve_connection(object_member(entry, "connection", index), d.id, ports);
        config.devices.push_back(std::move(d));
    }
    return config;
}

namespace {

using DriverMaker = std::shared_ptr<Driver> (*)(const DeviceDescriptor&);

template <class D>
std::shared_ptr<Driver> make_driver(const DeviceDescriptor& device) {
    return std::make_shared<D>(device);
}

// The drivers built into this gateway, by brand; std::map keeps the brands sorted for the
// refusal text.
const std::map<std::string, DriverMaker>& driver_registry() {
    static const std::map<std::string, DriverMaker> registry{
        {"sim", &make_driver<SimDriver>},       {"datecs", &make_driver<DatecsDriver>},
        {"fiscat", &make_driver<FiscatDriver>}, {"euro150", &make_driver<Euro150Driver>},
        {"k10", &make_driver<K10Driver>},
    };
    return registry;
}

}  // namespace

std::vector<std::string> known_brands() {
    std::vector<std::string> brands;
    for (const auto& [brand, maker] : driver_registry()) brands.push_back(brand);
    return brands;
}

std::shared_ptr<Driver> build_driver(const DeviceDescriptor& device) {
    const auto& registry = driver_registry();
    auto it = registry.find(device.brand);
    if (it == registry.end()) {
        std::string known;
        for (const auto& brand : known_brands()) known += (known.empty() ? "" : ", ") + brand;
        throw AssemblyError("Ismeretlen driver-brand: '" + device.brand +
                            "' (eszköz: " + device.id + ") — ismert brandek: " + known);
    }
    try {
        return it->second(device);
    } catch (const std::exception& e) {
        throw AssemblyError("A(z) " + device.id + " eszköz opciói hibásak: " + e.what());
    }
}

namespace {

// One data folder is driven by one gateway: a second one on the same folder would take the
// first one's printing jobs for crashed (UNKNOWN) and run its queued jobs on a second
// connection to the register. The lock is the kernel's, so it ends with the process however
// the process ends. It is taken on the folder itself: a lock file can be deleted by a clean-up
// of "stale" locks, and the next gateway would lock a new file of the same name. The file
// `gateway.lock` stays beside it, locked too, with the holder's process id for the message
// (and for a gateway of an older build, which locks only the file).
std::string flock_holder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10952866 0 EOF"; a waiter's line has
    // "->" after the number and names no holder.
    std::ifstream locks("/proc/locks");
    char device_inode[64];
    std::snprintf(device_inode, sizeof device_inode, "%02x:%02x:%llu", ::major(st.st_dev),
                  ::minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, type, mode, access, pid, where;
        words >> number >> type >> mode >> access >> pid >> where;
        if (type == "FLOCK" && where == device_inode) return pid;
    }
    return {};
}

std::string pid_in_file(int fd) {
    char holder[32] = {};
    const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    return n > 0 ? trim(std::string(holder, static_cast<std::size_t>(n))) : "";
}

[[noreturn]] void refuse_second_gateway(const std::filesystem::path& dir, const std::string& pid) {
    throw AssemblyError("Az adatmappát (" + dir.string() +
                        ") már egy másik registrona-gateway használja" +
                        (pid.empty() ? std::string() : " (pid " + pid + ")") +
                        "; ez a példány nem indul el, és semmit sem változtatott.");
}

// Takes the folder's lock and then the file's; gives both descriptors, the folder's first.
std::pair<int, int> lock_data_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        throw AssemblyError("Az adatmappa nem használható: " + dir.string() + ": " +
                            std::strerror(errno));
    }
    const std::filesystem::path path = dir / "gateway.lock";
    if (::flock(dir_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        std::string pid = err == EWOULDBLOCK ? flock_holder(dir_fd) : "";
        ::close(dir_fd);
        if (err != EWOULDBLOCK) {
            throw AssemblyError("Az adatmappa nem zárolható: " + dir.string() + ": " +
                                std::strerror(err));
        }
        if (pid.empty()) {
            if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                pid = pid_in_file(fd);
                ::close(fd);
            }
        }
        refuse_second_gateway(dir, pid);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        ::close(dir_fd);
        throw AssemblyError("Az adatmappa nem használható: " + path.string() + ": " +
                            std::strerror(err));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        const std::string pid = pid_in_file(fd);
        ::close(fd);
        ::close(dir_fd);
        if (err != EWOULDBLOCK) {
            throw AssemblyError("Az adatmappa nem zárolható: " + path.string() + ": " +
                                std::strerror(err));
        }
        refuse_second_gateway(dir, pid);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without the id; only the message of a second gateway is poorer.
    }
    return {dir_fd, fd};
}

}  // namespace

App::App(asio::io_context& io, const Settings& settings, std::unique_ptr<PortLister> ports)
    : io_(io), settings_(settings), ports_(std::move(ports)) {
    if (!ports_) ports_ = std::make_unique<SystemPortLister>();
    logging::setup_logging(settings_.log_level, settings_.log_format);
    DeviceConfig config =
        load_device_config(settings_.device_config_path, settings_.device_config_json, *ports_);
    if (settings_.mock_enabled) {
        std::vector<std::string> models;
        for (auto& d : mock_devices()) {
            models.push_back(d.model);
            config.devices.push_back(std::move(d));
        }
        log().info("GATEWAY_MOCK=1 — mock-eszközök hozzáadva: " + list_text(models));
    }
    std::vector<std::shared_ptr<Driver>> drivers;
    for (const auto& d : config.devices) drivers.push_back(build_driver(d));
    std::tie(data_lock_, data_lock_file_) = lock_data_dir(settings_.data_dir);
    try {
        store_ = std::make_unique<JobStore>(settings_.db_path());
        journal_ = std::make_unique<Journal>(settings_.journal_dir());
    } catch (const std::exception& e) {
        ::close(data_lock_file_);
        ::close(data_lock_);
        data_lock_ = data_lock_file_ = -1;
        throw AssemblyError(std::string("Az adatmappa nem használható: ") + e.what());
    }
    for (auto& d : drivers) d->set_counters(store_.get());
    engine_ = std::make_unique<JobEngine>(io_.get_executor(), *store_, *journal_, drivers,
                                          config.vat_profile);
    ws_ = std::make_unique<api::ConnectionManager>();
    engine_->subscribe([ws = ws_.get()](const Json& event) { ws->broadcast(event); });
    const char* version = std::getenv("GATEWAY_VERSION");
    ctx_.auth_token = settings_.auth_token;
    ctx_.gateway_version = version && *version ? version : "dev";
    ctx_.info = api::ApiInfo{"Registrona-gateway", "0.1.0", kDescription};
    ctx_.engine = engine_.get();
    ctx_.ws_manager = ws_.get();
    // Idle peers must never take the descriptors the store, the journal and the registers need.
    api::HttpLimits limits;
    limits.max_connections = api::raise_descriptor_limit();
    http_ = std::make_unique<api::HttpServer>(io_, ctx_, limits);
}

App::~App() {
    // The store and the journal close before the folder is free for another gateway.
    scheduler_.reset();
    http_.reset();
    ws_.reset();
    engine_.reset();
    journal_.reset();
    store_.reset();
    if (data_lock_file_ >= 0) ::close(data_lock_file_);
    if (data_lock_ >= 0) ::close(data_lock_);
}

namespace {

std::string text_or_empty(const Json& table, const char* key) {
    auto it = table.find(key);
    if (it == table.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

namespace {

// Learns the journal files' day order on the whole-journal reading lane, so that the first day
// query after a start finds it known; reads with a limit or days never wait for it.
asio::awaitable<void> survey_journal(JobEngine& engine) {
    const Journal& journal = engine.journal();
    const std::function<std::string()> survey = [&journal] {
        journal.survey();
        return std::string();
    };
    try {
        co_await engine.read_aside(survey, ReadLane::whole);
    } catch (const std::exception& e) {
        // Each day query learns what it needs itself then.
        log().warning(std::string("journal.survey failed: ") + e.what());
    }
}

}  // namespace

asio::awaitable<void> App::startup_sequence() {
    engine_->startup_recovery();
    asio::co_spawn(io_, survey_journal(*engine_), asio::detached);
    // Each read and probe goes through the engine, so its blocking exchange runs on a worker
    // thread under the device's lock; the results are written here, on the event loop.
    for (const auto& driver : engine_->drivers()) {
        DeviceDescriptor& d = driver->device();
        if (d.brand != "euro150" || (d.ap_number && !d.ap_number->empty())) continue;
        try {
            const Json identity = co_await engine_->with_device(d.id, [](Driver& drv) {
                return dynamic_cast<Euro150Driver&>(drv).read_identity();
            });
            const std::string ap = text_or_empty(identity, "AP_NUMBER");
            const std::string serial = text_or_empty(identity, "SERIAL_NUMBER");
            d.connection["ap_number"] = ap;
            d.connection["fcu_serial"] = serial;
            d.connection["state"] = "online";
            log().info("euro150.identity",
                       Json{{"device_id", d.id}, {"ap_number", ap}, {"fcu_serial", serial}});
        } catch (const std::exception& e) {
            log().warning("Euro-150 AP-kiolvasás sikertelen (" + d.id + "): " + e.what());
        }
    }
    for (const auto& driver : engine_->drivers()) {
        DeviceDescriptor& d = driver->device();
        if (d.transport() == "mock") continue;
        if (d.brand != "datecs" && d.brand != "euro150") continue;
        const std::string state = d.contact_state();
        if (state == "online" || state == "offline") continue;
        try {
            const Json h =
                co_await engine_->with_device(d.id, [](Driver& drv) { return drv.health(); });
            const std::string probed = h.contains("state") && h["state"].is_string()
                                           ? h["state"].get<std::string>()
                                           : "unknown";
            d.connection["state"] = probed;
            log().info("startup.health", Json{{"device_id", d.id}, {"state", probed}});
        } catch (const std::exception& e) {
            log().warning("Induló health-próba sikertelen (" + d.id + "): " + e.what());
        }
    }
    engine_->resume_queued();
    scheduler_ = build_scheduler(io_.get_executor(), *engine_, settings_);
    scheduler_->start();
}

void App::startup() {
    // Called before the loop serves: the loop is driven here until the sequence has ended, so
    // the device exchanges hand their results back to it as they would while serving.
    bool finished = false;
    std::exception_ptr failure;
    asio::co_spawn(io_, startup_sequence(), [&](std::exception_ptr e) {
        failure = e;
        finished = true;
    });
    if (io_.stopped()) io_.restart();
    while (!finished && io_.run_one() > 0) {
    }
    if (io_.stopped()) io_.restart();
    if (failure) std::rethrow_exception(failure);
    if (!finished) throw std::runtime_error("az indulási folyamat nem fejeződött be");
}

unsigned short App::listen(const std::string& address, unsigned short port) {
    return http_->listen(address, port);
}

void App::stop_serving() {
    if (http_) http_->stop();
    if (scheduler_) scheduler_->shutdown();
    if (ws_) ws_->close_all();
}

bool App::exchange_running() const {
    return !store_->list_in_states({JobState::SENDING, JobState::PRINTING}).empty();
}

void App::release_loop_objects() {
    stop_serving();
    http_.reset();
    scheduler_.reset();
    // The durable writer hands its results to the loop: it ends before the loop does.
    if (engine_) engine_->shutdown();
}

std::unique_ptr<App> create_app(asio::io_context& io, const Settings& settings,
                                std::unique_ptr<PortLister> ports) {
    return std::make_unique<App>(io, settings, std::move(ports));
}

int serve(const Settings& settings) {
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto io = std::make_unique<asio::io_context>(1);
    std::unique_ptr<App> app;
    try {
        app = create_app(*io, settings);
    } catch (const std::exception& e) {
        std::cerr << "registrona_gateway: " << e.what() << "\n";
        return 1;
    }
    const logging::Logger server_log("http.error");
    try {
        app->startup();
        app->listen("0.0.0.0", static_cast<unsigned short>(settings.port));
    } catch (const std::exception& e) {
        server_log.exception(std::string("A szolgáltatás nem indult el: ") + e.what());
        app->release_loop_objects();
        io.reset();
        return 1;
    }
    log().info("Registrona-gateway fut: http://0.0.0.0:" + std::to_string(settings.port));

    {
        asio::signal_set signals(*io, SIGINT, SIGTERM);
        asio::steady_timer drain(*io);
        std::function<void()> wait_for_exchange;
        wait_for_exchange = [&] {
            // Stop only between exchanges: a job that is with a device finishes its exchange and
            // its outcome is stored; jobs still queued stay queued for the next start.
            if (!app->exchange_running()) {
                io->stop();
                return;
            }
            drain.expires_after(std::chrono::milliseconds(20));
            drain.async_wait([&](const boost::system::error_code&) { wait_for_exchange(); });
        };
        signals.async_wait([&](const boost::system::error_code& ec, int sig) {
            if (ec) return;
            log().info("Leállítás (jel: " + std::to_string(sig) + ")");
            app->stop_serving();
            wait_for_exchange();
        });
        io->run();
    }
    app->release_loop_objects();
    io.reset();
    app.reset();
    log().info("Registrona-gateway leállt");
    return 0;
}

}  // namespace rg::app
