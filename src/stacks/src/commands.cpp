/*
 * Turns requests about the local stacks, containers and images into runs of the docker
 * command-line tool and shapes the output into JSON. Nearly all of them go through run_docker(),
 * which finds the tool, applies a time limit and turns failures into CommandError; the registry
 * login has its own path because it feeds a password to standard input. Stack deployments meet in
 * deploy_known_stack(), which makes sure of the shared network first. Nothing is remembered
 * between calls: each one asks the engine again, and the limits, tool paths and registry host come
 * from the options passed in.
 */
#include "orv/stacks/commands.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "internal.hpp"
#include "orv/platform/process.hpp"
#include "orv/stacks/text.hpp"

#ifndef ORV_CONTAINER_REGISTRY_HOST
// Used only when the build does not define the host; default_registry_host() hands it out.
#define ORV_CONTAINER_REGISTRY_HOST "registry.orvanta.example"
#endif

namespace orv::stacks {

namespace {

// The same name is written out in the filter of kNetworkListing; the two must change together.
constexpr const char* kNetwork = "orvanta-default";
// Docker names a stack's volume as the stack name, "_" and the volume name, so this is the volume
// "orvanta-db" of the stack "orvanta-db".
constexpr const char* kVolume = "orvanta-db_orvanta-db";
// The label with which Docker marks what belongs to a stack. reconfigure_orvanta_network() sets it
// when it creates the volume by hand.
constexpr const char* kVolumeLabel = "com.docker.stack.namespace=orvanta-db";
constexpr const char* kReplication = "orvanta-replication";

std::chrono::milliseconds limit_for(RunKind kind, const DockerOptions& o) {
    return kind == RunKind::quick ? o.quick_limit : o.slow_limit;
}

// Only the first argument enters the message, so paths and user names stay out of it: "stack rm
// orvanta-db" is reported as "docker stack".
std::string run_name(const std::vector<std::string>& args) {
    std::string what = "docker";
    if (!args.empty()) what += " " + args.front();
    return what;
}

// Shared by run_docker() and the registry login. With the default slow limit a deployment that
// hangs reads "docker stack did not finish within 1800 s and was stopped".
[[noreturn]] void fail_timeout(const std::vector<std::string>& args,
                               std::chrono::milliseconds limit) {
    throw CommandError(run_name(args) + " did not finish within " + detail::describe_limit(limit) +
                       " and was stopped");
}

// An answer cut short would be read as a whole one (a shorter list, broken JSON): refused.
[[noreturn]] void fail_oversized(const std::vector<std::string>& args, std::size_t keep) {
    throw CommandError(run_name(args) + " printed more than " + detail::describe_size(keep) +
                       " and its output was not used");
}

// The tool's error text; where some of it was let go, the kept part says so at its end.
std::string error_text(std::string_view err, std::size_t dropped) {
    // Decoded leniently, because a tool error must be reported even when its bytes are not valid
    // UTF-8; the strict check applies to standard output only.
    std::string text = utf8_lossy(err);
    if (dropped > 0) {
        // The notice gets a line of its own: a line break is put in front unless the text is empty
        // or already ends with one.
        text += (text.empty() || text.back() == '\n' ? "" : "\n") +
                platform::omitted_notice(dropped) + "\n";
    }
    return text;
}

// Lines of tool output: cut at LF, a CR before the LF dropped, blank lines skipped.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
    // The callback receives the line and its trimmed form. Both are views into `text`, so whatever
    // must outlive it has to be copied.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            nl == std::string_view::npos ? text.substr(pos) : text.substr(pos, nl - pos);
        // A last line without a line break is still delivered, and a line break at the very end
        // does not produce an extra line.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = trim_unicode(line);
        if (trimmed.empty()) continue;
        f(line, trimmed);
    }
}

// Anything unusable, be it a value that is not an object, an absent key or a member of another
// type, reads as an empty string.
std::string text_member(const Json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// A text made of slashes alone becomes empty; slashes further inside stay.
std::string strip_leading_slashes(std::string s) {
    const auto n = s.find_first_not_of('/');
    return n == std::string::npos ? std::string() : s.substr(n);
}

void pause(const DockerOptions& o) {
    if (o.sleep) {
        o.sleep(o.rebuild_pause);
    } else {
        std::this_thread::sleep_for(o.rebuild_pause);
    }
}

// Compares whole names, because Docker's name filter also matches parts: a network called
// "orvanta-default-old" would be listed too.
bool network_listed(const std::string& listing) {
    bool found = false;
    for_each_line(listing, [&](std::string_view, std::string_view t) {
        if (t == kNetwork) found = true;
    });
    return found;
}

const std::vector<std::string> kNetworkListing{
    "network", "ls", "--filter", "name=orvanta-default", "--format", "{{.Name}}"};

// A value that begins with a dash would reach the tool as an option, not as the name or
// reference it stands for.
void refuse_option_like(const std::string& value, const char* what) {
    // An empty value passes. `what` is the start of the message, to which the refused value is
    // appended.
    if (!value.empty() && value.front() == '-') throw CommandError(std::string(what) + value);
}

// The copy goes through text because the two JSON types order their members differently. dump()
// needs valid UTF-8, which run_docker() has already made sure of.
OrderedJson sorted_copy(const Json& value) {
    // Json keeps object members in byte order of their keys; the copy keeps that order.
    return OrderedJson::parse(value.dump());
}

}  // namespace

namespace detail {
// Whole seconds are shown as seconds and the rest as milliseconds: 30000 gives "30 s", 1500 gives
// "1500 ms".
std::string describe_limit(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

// Picks the largest unit that divides the size exactly, so no rounding occurs: 8388608 gives "8
// MiB", 1572864 gives "1536 KiB" and 1536 gives "1536 bytes".
std::string describe_size(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    // Without the lower bound, 0 would pass the remainder test and read "0 MiB" instead of "0
    // bytes".
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}
}  // namespace detail

DockerOptions default_options() {
    DockerOptions o;
    // The bare name comes first, so a tool on PATH wins; the fixed places serve a process whose
    // PATH does not include it.
    o.candidates = {"docker", "/usr/local/bin/docker", "/usr/bin/docker",
                    "/opt/homebrew/bin/docker",
                    "C:\\Program Files\\Docker\\Docker\\resources\\bin\\docker.exe"};
    return o;
}

// Tries the candidates in order and returns the output of the first one that starts. Once a tool
// has run, its outcome is final: a failed command is not repeated with the next candidate, which
// could carry out its effects twice.
std::string run_docker(const std::vector<std::string>& args, RunKind kind,
                       const DockerOptions& options,
                       const std::map<std::string, std::string>& env) {
    const auto limit = limit_for(kind, options);
    for (const auto& candidate : options.candidates) {
        platform::RunResult r;
        try {
            platform::ProcessSpec spec;
            spec.program = candidate;
            spec.args = args;
            spec.env_set = env;
            r = platform::run(spec, limit, options.output_keep);
        } catch (const platform::SpawnError&) {
            // Only a failure to start leads to the next candidate.
            continue;
        } catch (const std::system_error&) {
            continue;
        }
        // The order matters. A run that was stopped is reported as a time-out before its status is
        // looked at, and a failed run reports its own error even if it printed too much. Cut
        // output is refused before the UTF-8 check, because the cut may fall inside a character
        // and would then be reported as bad encoding.
        if (r.timed_out) fail_timeout(args, limit);
        if (!r.status.success()) throw CommandError(error_text(r.err, r.err_dropped));
        if (r.out_dropped > 0) fail_oversized(args, options.output_keep);
        if (const auto bad = validate_utf8(r.out)) {
            throw CommandError("UTF-8 error: " + describe(*bad));
        }
        // The output is a member of a local object, which the language does not move by itself on
        // return; std::move saves copying what may be megabytes.
        return std::move(r.out);
    }
    // Reached when no candidate could be started, which includes an empty candidate list.
    throw CommandError("docker not found");
}

// A line that is not valid JSON is skipped and the others are kept. The values may be of any JSON
// type, so callers that need an object have to test for it.
std::vector<Json> parse_json_lines(std::string_view text) {
    std::vector<Json> values;
    for_each_line(text, [&](std::string_view, std::string_view trimmed) {
        // The last argument switches exceptions off; a bad line comes back as a discarded value
        // instead.
        Json v = Json::parse(trimmed, nullptr, false);
        if (!v.is_discarded()) values.push_back(std::move(v));
    });
    return values;
}

// Returns copies rather than views, since list_stack_names() passes a temporary string that is
// gone when the caller reads the lines.
std::vector<std::string> trimmed_lines(std::string_view text) {
    std::vector<std::string> lines;
    for_each_line(text,
                  [&](std::string_view, std::string_view trimmed) { lines.emplace_back(trimmed); });
    return lines;
}

// The list of stacks that deployment and removal accept. Its order is also the order of removal in
// reconfigure_orvanta_network(), while the deployment order is written out there separately.
const std::vector<std::string>& known_stacks() {
    static const std::vector<std::string> names{"orvanta-api", "orvanta-db", "orvanta-replication"};
    return names;
}

bool is_known_stack(std::string_view name) {
    const auto& k = known_stacks();
    return std::find(k.begin(), k.end(), name) != k.end();
}

// The names are derived from the stack list, so a new stack brings its service along: "orvanta-db"
// allows "orvanta-db_orvanta-db".
bool is_known_service(std::string_view name) {
    for (const auto& stack : known_stacks()) {
        if (name == stack + "_" + stack) return true;
    }
    return false;
}

// Built on first use, so it can be called while other static objects are still being initialised.
const std::string& default_registry_host() {
    static const std::string host = ORV_CONTAINER_REGISTRY_HOST;
    return host;
}

// Pull, restart and refresh all take the reference from here, so the service is updated to the
// same image that was pulled.
std::string api_image_ref(const DockerOptions& options) {
    return options.registry_host + "/brenmoor/brenmoor-api:develop";
}

std::pair<std::string, std::string> split_image_ref(std::string_view ref) {
    // A digest such as "@sha256:ab" goes first, because its colon would otherwise be taken for the
    // start of a tag.
    if (const auto at = ref.find('@'); at != std::string_view::npos) ref = ref.substr(0, at);
    const auto slash = ref.rfind('/');
    const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    const auto colon = ref.rfind(':');
    // A colon before the last slash belongs to a registry port. In "localhost:5000/api" the colon
    // is at 9 and the last part begins at 15, so the tag is "latest"; "localhost:5000/api:1.2"
    // gives the tag "1.2".
    if (colon == std::string_view::npos || colon < from) return {std::string(ref), "latest"};
    return {std::string(ref.substr(0, colon)), std::string(ref.substr(colon + 1))};
}

// Narrows the listing, since Docker's name filter accepts the word anywhere in a name:
// "/Orvanta-db" is kept, "my-orvanta" is not. A line without a text "Names" member is not kept.
bool is_product_container(const Json& line) {
    if (!line.is_object()) return false;
    const auto it = line.find("Names");
    if (it == line.end() || !it->is_string()) return false;
    const std::string name = strip_leading_slashes(it->get<std::string>());
    constexpr std::string_view word = "orvanta";
    if (name.size() < word.size()) return false;
    // No non-ASCII letter lower-cases to one of these ASCII letters, so an ASCII fold of the
    // first seven bytes decides as a full lower-casing would.
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Scans the file line by line instead of parsing YAML, and returns the first value that is not
// empty.
std::optional<std::string> find_cloud_db_url(std::string_view file_text) {
    std::size_t pos = 0;
    while (pos <= file_text.size()) {
        const std::size_t nl = file_text.find('\n', pos);
        std::string_view line =
            nl == std::string_view::npos ? file_text.substr(pos) : file_text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view t = trim_unicode(line);
        constexpr std::string_view key = "CLOUD_DB_URL:";
        // The key must open the trimmed line, so an entry commented out with "#" is not picked up.
        if (t.substr(0, key.size()) == key) {
            std::string_view v = trim_unicode(t.substr(key.size()));
            while (!v.empty() && v.front() == '"') v.remove_prefix(1);
            while (!v.empty() && v.back() == '"') v.remove_suffix(1);
            while (!v.empty() && v.front() == '\'') v.remove_prefix(1);
            while (!v.empty() && v.back() == '\'') v.remove_suffix(1);
            // An entry with nothing between its quotes does not end the search; a later line may
            // still supply the value.
            if (!v.empty()) return std::string(v);
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return std::nullopt;
}

std::optional<DbAddress> parse_postgres_url(std::string_view url) {
    std::string_view rest;
    for (std::string_view prefix :
         {std::string_view("postgres://"), std::string_view("postgresql://")}) {
        if (url.substr(0, prefix.size()) == prefix) {
            rest = url.substr(prefix.size());
            break;
        }
        // Reaching this test with the second prefix means neither of them matched.
        if (prefix == "postgresql://") return std::nullopt;
    }
    const auto at = rest.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view hostpart = rest.substr(at + 1);
    if (const auto slash = hostpart.find('/'); slash != std::string_view::npos) {
        hostpart = hostpart.substr(0, slash);
    }
    DbAddress addr;
    const auto colon = hostpart.rfind(':');
    // Without a colon the port keeps the default of DbAddress, 5432.
    if (colon == std::string_view::npos) {
        addr.host = std::string(hostpart);
        return addr;
    }
    addr.host = std::string(hostpart.substr(0, colon));
    std::string_view port = hostpart.substr(colon + 1);
    // std::from_chars does not accept a plus sign, so a single one is taken off first.
    if (!port.empty() && port.front() == '+') port.remove_prefix(1);
    if (port.empty() || port.front() < '0' || port.front() > '9') return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be a number that fits 16 bits: "65536" is out of range, and "54x" stops
    // before the end; both give nullopt.
    if (ec != std::errc() || end != port.data() + port.size()) return std::nullopt;
    addr.port = value;
    return addr;
}

// Lets a failed listing through as CommandError, unlike ensure_default_network(). The network
// rebuild relies on this: an engine that does not answer must not be taken for a network that is
// gone.
bool default_network_exists(const DockerOptions& options) {
    return network_listed(run_docker(kNetworkListing, RunKind::quick, options));
}

void ensure_default_network(const DockerOptions& options) {
    std::string listing;
    try {
        listing = run_docker(kNetworkListing, RunKind::quick, options);
    } catch (const CommandError&) {
        // An unreadable listing counts as empty: the creation then decides.
    }
    if (network_listed(listing)) return;
    // An overlay network spans the swarm's nodes and needs swarm mode to be on; "--attachable"
    // lets containers outside the swarm services join it as well.
    run_docker({"network", "create", "--driver", "overlay", "--attachable", kNetwork},
               RunKind::quick, options);
}

// Creates the network if needed, finds the stack file and hands it to the engine, returning the
// tool's output. The replication stack has one more condition: its cloud database must accept a
// connection.
std::string deploy_known_stack(const platform::AppPaths& paths, const std::string& name,
                               const DockerOptions& options) {
    // Tested first because the name becomes part of a file path and an argument of the tool; only
    // the listed names get that far.
    if (!is_known_stack(name)) throw CommandError("Ismeretlen stack: " + name);
    ensure_default_network(options);
    if (paths.resource_dir.empty()) {
        throw CommandError("Erőforrás-könyvtár nem elérhető: the resource folder is unknown");
    }
    const std::filesystem::path file = paths.resource_dir / "stacks" / (name + ".yml");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || ec) {
        throw CommandError("Stack leíró fájl nem található: " + file.string());
    }
    if (name == kReplication) {
        // Cleared so that an old error number is not reported for this file; if opening fails
        // without setting one, EIO stands in.
        errno = 0;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            throw CommandError("Stack fájl olvasási hiba: " +
                               std::generic_category().message(errno ? errno : EIO));
        }
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        if (in.bad()) {
            throw CommandError("Stack fájl olvasási hiba: " + std::generic_category().message(EIO));
        }
        if (validate_utf8(content)) {
            throw CommandError("Stack fájl olvasási hiba: stream did not contain valid UTF-8");
        }
        // The check only blocks a deployment when an address was found, could be read and did not
        // answer. A file without a readable address goes on to the engine.
        if (const auto url = find_cloud_db_url(content)) {
            if (const auto addr = parse_postgres_url(*url)) {
                if (!detail::tcp_reachable(addr->host, addr->port,
                                           options.cloud_db_connect_limit)) {
                    throw CommandError("A cloud adatbázis (" + addr->host + ":" +
                                       std::to_string(addr->port) +
                                       ") nem elérhető. Csatlakozz a VPN-hez, majd próbáld újra.");
                }
            }
        }
    }
    const std::string path_text = file.string();
    if (validate_utf8(path_text)) throw CommandError("Érvénytelen fájlút");
    // The stack files name their images' registry through this variable, so the one setting
    // decides it for them and for the local API image alike.
    return run_docker({"stack", "deploy", "-c", path_text, "--with-registry-auth", name},
                      RunKind::slow, options, {{kRegistryHostVariable, options.registry_host}});
}

std::vector<std::string> list_stack_names(const DockerOptions& options) {
    return trimmed_lines(
        run_docker({"stack", "ls", "--format", "{{.Name}}"}, RunKind::quick, options));
}

// Returns an empty string when the inspection fails, as it does for an image that is not present
// locally or has no registry digest. pull_and_check_image() depends on this for images that have
// not been pulled yet.
std::string image_digest(const std::string& image, const DockerOptions& options) {
    try {
        const std::string out =
            run_docker({"image", "inspect", "--format", "{{index .RepoDigests 0}}", image},
                       RunKind::quick, options);
        return std::string(trim_unicode(out));
    } catch (const CommandError&) {
        return {};
    }
}

// Asks for the server's version, not the client's, so an installed tool whose engine is not
// running answers false.
OrderedJson check_docker_available(const DockerOptions& options) {
    try {
        run_docker({"version", "--format", "{{.Server.Version}}"}, RunKind::quick, options);
        return true;
    } catch (const CommandError&) {
        return false;
    }
}

// Only "active" counts; states such as "pending" or "locked" answer false, and so does a failed
// run.
OrderedJson check_swarm_mode(const DockerOptions& options) {
    try {
        const std::string out =
            run_docker({"info", "--format", "{{.Swarm.LocalNodeState}}"}, RunKind::quick, options);
        return trim_unicode(out) == "active";
    } catch (const CommandError&) {
        return false;
    }
}

// Answers the tool's own text. A node that is already in a swarm makes the run fail, and that
// error reaches the caller.
OrderedJson enable_swarm_mode(const DockerOptions& options) {
    return run_docker({"swarm", "init"}, RunKind::quick, options);
}

// The password travels over standard input, because command-line arguments can be read in the
// system's process list. Candidates are tried as in run_docker(), but here a system error ends the
// attempt.
OrderedJson docker_registry_login(const std::string& registry, const std::string& username,
                                  const std::string& password, const DockerOptions& options) {
    refuse_option_like(registry, "Érvénytelen registry: ");
    const std::vector<std::string> args{"login", "--username", username, "--password-stdin",
                                        registry};
    const auto limit = options.quick_limit;
    for (const auto& candidate : options.candidates) {
        std::optional<detail::PipedResult> r;
        try {
            r = detail::run_with_input(candidate, args, password, limit, options.output_keep);
        } catch (const detail::TimedOut&) {
            fail_timeout(args, limit);
        } catch (const std::system_error& e) {
            throw CommandError(e.code().message());
        }
        // An empty result passes on to the next candidate.
        if (!r) continue;
        // The exit code counts only when the process ended by itself.
        if (r->exited && r->exit_code == 0) return nullptr;
        const std::string err(trim_unicode(error_text(r->err, r->err_dropped)));
        // The error output is preferred; standard output serves as the message when the tool left
        // the other one blank.
        if (!err.empty()) throw CommandError(err);
        throw CommandError(std::string(trim_unicode(error_text(r->out, r->out_dropped))));
    }
    throw CommandError("docker not found");
}

OrderedJson get_docker_stacks(const DockerOptions& options) {
    const std::string out =
        run_docker({"stack", "ls", "--format", "{{json .}}"}, RunKind::quick, options);
    // Starts as an array so that an engine without stacks answers [] and not null.
    OrderedJson list = OrderedJson::array();
    for (const auto& v : parse_json_lines(out)) list.push_back(sorted_copy(v));
    return list;
}

// The answer is the tool's JSON document as one string; it is not parsed here.
OrderedJson inspect_container(const std::string& id, const DockerOptions& options) {
    refuse_option_like(id, "Érvénytelen konténer azonosító: ");
    return run_docker({"inspect", id}, RunKind::quick, options);
}

OrderedJson deploy_stack(const platform::AppPaths& paths, const std::string& stack_name,
                         const DockerOptions& options) {
    return deploy_known_stack(paths, stack_name, options);
}

// The stack list keeps the page from removing other stacks on the same engine. The command returns
// before the services are gone, so an answer does not mean the removal is complete.
OrderedJson remove_stack(const std::string& stack_name, const DockerOptions& options) {
    if (!is_known_stack(stack_name)) throw CommandError("Ismeretlen stack: " + stack_name);
    return run_docker({"stack", "rm", stack_name}, RunKind::quick, options);
}

// Joins three runs by container ID: the listing supplies the entries, the inspection the image
// hash, and the statistics the load figures. Only a failed listing fails the call; the other two
// merely leave their fields blank or "N/A".
OrderedJson get_orvanta_containers(const DockerOptions& options) {
    const std::string listing = run_docker(
        {"ps", "--filter", "name=orvanta", "--format", "{{json .}}"}, RunKind::quick, options);
    std::vector<Json> kept;
    for (auto& v : parse_json_lines(listing)) {
        if (is_product_container(v)) kept.push_back(std::move(v));
    }
    OrderedJson answer = OrderedJson::array();
    // Must return before the runs below: without any ID, "docker stats" would report on all
    // running containers and "docker inspect" would fail.
    if (kept.empty()) return answer;

    std::vector<std::string> ids;
    for (const auto& line : kept) {
        const auto it = line.find("ID");
        if (it != line.end() && it->is_string()) ids.push_back(it->get<std::string>());
    }

    std::map<std::string, Json> inspection;
    try {
        std::vector<std::string> args{"inspect"};
        args.insert(args.end(), ids.begin(), ids.end());
        const Json doc = Json::parse(run_docker(args, RunKind::quick, options), nullptr, false);
        if (doc.is_array()) {
            for (const auto& obj : doc) {
                const auto it = obj.is_object() ? obj.find("Id") : obj.end();
                if (!obj.is_object() || it == obj.end() || !it->is_string()) continue;
                // The inspection gives full 64-digit IDs while the listing prints the first 12, so
                // the key is cut to match.
                inspection[it->get<std::string>().substr(0, 12)] = obj;
            }
        }
    } catch (const CommandError&) {
        // A container that vanished since the listing fails the inspection: hashes stay empty.
    }

    std::map<std::string, Json> stats;
    try {
        std::vector<std::string> args{"stats", "--no-stream", "--format", "{{json .}}"};
        args.insert(args.end(), ids.begin(), ids.end());
        for (auto& v : parse_json_lines(run_docker(args, RunKind::quick, options))) {
            if (!v.is_object()) continue;
            const auto it = v.find("ID");
            if (it != v.end() && it->is_string()) stats[it->get<std::string>()] = v;
        }
    } catch (const CommandError&) {
        // Without a snapshot every statistic reads "N/A".
    }

    for (const auto& line : kept) {
        const std::string id = text_member(line, "ID");
        const std::string image = text_member(line, "Image");
        const auto [image_name, image_tag] = split_image_ref(image);
        std::string hash;
        if (const auto it = inspection.find(id); it != inspection.end()) {
            // In the inspection "Image" is the ID of the image; in the listing the member of the
            // same name is the reference the container was started with.
            hash = text_member(it->second, "Image");
        }
        const Json* stat = nullptr;
        for (const auto& [key, value] : stats) {
            // Either ID may be the shortened form of the other, so a prefix match in both
            // directions is accepted.
            if (key.starts_with(id) || id.starts_with(key)) {
                stat = &value;
                break;
            }
        }
        // "N/A" stands for a container without a statistics line as well as for an absent or
        // non-text member.
        const auto statistic = [&](const char* key) -> std::string {
            if (stat) {
                const auto it = stat->find(key);
                if (it != stat->end() && it->is_string()) return it->get<std::string>();
            }
            return "N/A";
        };
        // OrderedJson keeps members in the order they are added; here that is alphabetical.
        OrderedJson info;
        info["blockIo"] = statistic("BlockIO");
        info["cpuPercent"] = statistic("CPUPerc");
        info["createdAt"] = text_member(line, "CreatedAt");
        info["id"] = id;
        info["image"] = image;
        info["imageHash"] = hash;
        info["imageName"] = image_name;
        info["imageTag"] = image_tag;
        info["memPercent"] = statistic("MemPerc");
        info["memUsage"] = statistic("MemUsage");
        info["name"] = strip_leading_slashes(text_member(line, "Names"));
        info["netIo"] = statistic("NetIO");
        info["pids"] = statistic("PIDs");
        info["ports"] = text_member(line, "Ports");
        info["state"] = text_member(line, "State");
        info["status"] = text_member(line, "Status");
        answer.push_back(std::move(info));
    }
    return answer;
}

// Tears the stacks and their network down and builds them up again: remove stacks, wait, remove
// the network, secure the volume, recreate the network, deploy. The order is forced, since a
// network in use cannot be removed. An exception stops the sequence where it is and nothing is
// rolled back; a new call starts from what the engine lists then.
OrderedJson reconfigure_orvanta_network(const platform::AppPaths& paths,
                                        const DockerOptions& options) {
    const auto any_known = [](const std::vector<std::string>& listed) {
        return std::any_of(listed.begin(), listed.end(),
                           [](const std::string& n) { return is_known_stack(n); });
    };

    // Remove the stacks the engine lists, in removal order.
    const std::vector<std::string> listed = list_stack_names(options);
    OrderedJson removed = OrderedJson::array();
    for (const auto& name : known_stacks()) {
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) continue;
        run_docker({"stack", "rm", name}, RunKind::quick, options);
        removed.push_back(name);
    }

    // The engine removes a stack's services in the background: wait until none is listed.
    bool cleared = false;
    // With the default options this makes up to 60 polls with a pause of one second after each, on
    // top of the time the runs take.
    for (int poll = 0; poll < options.rebuild_attempts; ++poll) {
        if (!any_known(list_stack_names(options))) {
            cleared = true;
            break;
        }
        pause(options);
    }
    if (!cleared) {
        throw CommandError("A stackek eltávolítása nem fejeződött be 60 másodpercen belül.");
    }

    // The network goes only once its last endpoint has been released, which also takes a while.
    bool network_removed = false;
    // If there is no such network, the step is skipped and networkRemoved answers false, which is
    // not an error.
    if (default_network_exists(options)) {
        for (int attempt = 0; attempt < options.rebuild_attempts; ++attempt) {
            try {
                run_docker({"network", "rm", kNetwork}, RunKind::quick, options);
                network_removed = true;
                break;
            } catch (const CommandError&) {
                // A failed removal is checked against the listing: the network may have
                // disappeared meanwhile, which is as good as removing it. If it is still there,
                // the next attempt follows after the pause.
                if (!default_network_exists(options)) {
                    network_removed = true;
                    break;
                }
            }
            pause(options);
        }
        if (!network_removed) {
            throw CommandError(
                "A orvanta-default network nem volt eltávolítható 60 másodpercen belül.");
        }
    }

    // An existing volume is left alone, so the database keeps its data through the rebuild. A
    // failed inspection is read as an absent volume, and the creation then decides.
    bool volume_created = false;
    try {
        run_docker({"volume", "inspect", kVolume}, RunKind::quick, options);
    } catch (const CommandError&) {
        run_docker({"volume", "create", "--label", kVolumeLabel, kVolume}, RunKind::quick, options);
        volume_created = true;
    }

    ensure_default_network(options);
    OrderedJson deployed = OrderedJson::array();
    // The database is deployed first and replication last. All three are deployed, whether or not
    // they were listed before. If the cloud database cannot be reached, the other two are already
    // deployed when the exception leaves.
    for (const char* name : {"orvanta-db", "orvanta-api", "orvanta-replication"}) {
        deploy_known_stack(paths, name, options);
        deployed.push_back(name);
    }

    OrderedJson result;
    result["deployedStacks"] = std::move(deployed);
    result["networkRemoved"] = network_removed;
    result["removedStacks"] = std::move(removed);
    result["volume"] = kVolume;
    result["volumeCreated"] = volume_created;
    return result;
}

OrderedJson pull_and_check_image(const std::string& image, const DockerOptions& options) {
    refuse_option_like(image, "Érvénytelen image: ");
    // Has to be read before the pull, which moves the tag to the new image.
    const std::string before = image_digest(image, options);
    run_docker({"pull", image}, RunKind::slow, options);
    const std::string after = image_digest(image, options);
    OrderedJson result;
    result["digestAfter"] = after;
    result["digestBefore"] = before;
    // A first pull goes from an empty digest to a real one and counts as an update. If no digest
    // can be read afterwards there is nothing to compare, and the answer is false.
    result["hasUpdate"] = !after.empty() && after != before;
    result["image"] = image;
    return result;
}

// Only services of the known stacks may be updated, while the image may be any reference that does
// not start with a dash.
OrderedJson redeploy_service(const std::string& image, const std::string& service_name,
                             const DockerOptions& options) {
    if (!is_known_service(service_name)) {
        throw CommandError("Ismeretlen szolgáltatás: " + service_name);
    }
    refuse_option_like(image, "Érvénytelen image: ");
    // "--force" restarts the tasks even when the image reference is unchanged, and
    // "--with-registry-auth" passes the registry login on to the nodes that pull the image.
    std::string out = run_docker(
        {"service", "update", "--with-registry-auth", "--image", image, "--force", service_name},
        RunKind::slow, options);
    OrderedJson result;
    result["image"] = image;
    result["output"] = std::move(out);
    result["service"] = service_name;
    return result;
}

// Only downloads the image; the running service keeps its old one until
// restart_orvanta_api_service() is called.
OrderedJson pull_orvanta_api_image(const DockerOptions& options) {
    const std::string image = api_image_ref(options);
    std::string out = run_docker({"pull", image}, RunKind::slow, options);
    OrderedJson result;
    result["image"] = image;
    result["pullOutput"] = std::move(out);
    return result;
}

OrderedJson restart_orvanta_api_service(const DockerOptions& options) {
    const std::string image = api_image_ref(options);
    // Collected before the update, because the new containers carry the same service label and
    // would otherwise be removed too. "-a" includes stopped ones.
    const std::vector<std::string> ids = trimmed_lines(
        run_docker({"ps", "-a", "--filter",
                    std::string("label=com.docker.swarm.service.name=") + kApiServiceName,
                    "--format", "{{.ID}}"},
                   RunKind::quick, options));
    std::string update = run_docker(
        {"service", "update", "--with-registry-auth", "--image", image, "--force", kApiServiceName},
        RunKind::slow, options);
    std::string removal;
    // "docker rm" without an ID fails, so with no old containers the step is skipped and
    // removeOutput stays empty.
    if (!ids.empty()) {
        std::vector<std::string> args{"rm", "-f"};
        args.insert(args.end(), ids.begin(), ids.end());
        // Runs only after the update has succeeded. If this removal fails, the call throws
        // although the service is already updated.
        removal = run_docker(args, RunKind::quick, options);
    }
    OrderedJson result;
    result["image"] = image;
    result["removeOutput"] = std::move(removal);
    result["removedContainers"] = ids;
    result["service"] = kApiServiceName;
    result["updateOutput"] = std::move(update);
    return result;
}

OrderedJson refresh_orvanta_api_service(const DockerOptions& options) {
    // The pull comes first: if it fails, the exception leaves the running service untouched.
    OrderedJson pull = pull_orvanta_api_image(options);
    OrderedJson restart = restart_orvanta_api_service(options);
    OrderedJson result;
    result["image"] = api_image_ref(options);
    result["pull"] = std::move(pull);
    result["restart"] = std::move(restart);
    result["service"] = kApiServiceName;
    return result;
}

}  // namespace orv::stacks
