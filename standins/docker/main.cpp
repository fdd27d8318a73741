// Stand-in for the container engine's command-line tool. It keeps the engine's state in a
// folder the test names (ORV_DOCKER_STANDIN_STATE), logs every call there, answers in the
// tool's own output forms and can be told to fail, answer slowly or hang per command.
//
// state.json (all members optional):
//   daemon_running (true), swarm ("inactive"|"active"), stacks [names], stack_rm_lag (number of
//   later listings a removed stack still shows up in), networks [names], network_rm_failures
//   (count of "active endpoints" refusals), network_vanishes_on_failed_rm (bool), volumes
//   [names], images {ref: repo digest}, pull_digests {ref: digest after a pull}, services
//   [names, besides <stack>_<stack> of every stack], containers [{id, image_id, ps {...},
//   stats {...}}], service_containers {service: [ids]}, registry_users {user: password},
//   faults [{args [prefix], times, sleep_ms, hang, exit, stdout, stderr, stdout_bytes,
//   stderr_bytes}] (the byte lists for output that is not UTF-8), stack_images {stack: [the
//   images of its file, variables filled in from the environment as the tool does]}
// calls.jsonl: one {"argv": [...], "stdin": "..."} per call.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// What one command gives back. main prints it only after the state has been saved and any scripted
// delay has passed, so handle never writes to the streams itself.
struct Reply {
    int code = 0;
    std::string out;
    std::string err;
};

Reply ok(std::string out) { return {0, std::move(out), {}}; }
// The second argument is for commands that fail and still print on stdout, as "volume inspect"
// does with its empty list.
Reply fail(std::string err, std::string out = {}) { return {1, std::move(out), std::move(err)}; }

// Answers a reference into the state, so what a caller adds through it is saved at the end of the
// run. A missing member, or one of another type, is first replaced by an empty array. json keeps
// its members in a std::map by default, so adding another key later leaves the reference valid.
json& arr(json& state, const char* key) {
    if (!state.contains(key) || !state[key].is_array()) state[key] = json::array();
    return state[key];
}
json& obj(json& state, const char* key) {
    if (!state.contains(key) || !state[key].is_object()) state[key] = json::object();
    return state[key];
}
bool has(const json& list, const std::string& v) {
    for (const auto& e : list)
        if (e == v) return true;
    return false;
}
// Drops every entry equal to v and assigns the result in place, so references to the list see the
// change. A value that is not there leaves the list as it was.
void erase(json& list, const std::string& v) {
    json kept = json::array();
    for (const auto& e : list)
        if (e != v) kept.push_back(e);
    list = kept;
}
// The tool fills ${NAME}, ${NAME:-default}, ${NAME-default}, ${NAME:?message} and
// ${NAME?message} in a stack file from its own environment ("$$" is a dollar sign). Answers the
// text, or the tool's error for a required variable that has no value.
std::optional<std::string> interpolate(const std::string& text, std::string& error) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        // A dollar sign without a brace after it is copied as it stands, so "$NAME" comes out
        // unchanged.
        if (i + 1 >= text.size() || text[i + 1] != '{') {
            out += '$';
            continue;
        }
        // The expression ends at the first closing brace, so a default or message cannot contain
        // one.
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            error = "invalid interpolation format: \"" + text.substr(i) + "\"";
            return std::nullopt;
        }
        const std::string inner = text.substr(i + 2, close - i - 2);
        // Splits the expression into name, operator and argument. For "${TAG:-1.2}" inner is
        // "TAG:-1.2": op is 3, the colon moves kind_at to 4, kind is '-' and arg is "1.2". With no
        // operator op is npos, the whole text is the name and kind stays 0.
        const std::size_t op = inner.find_first_of(":-?");
        const std::string name = inner.substr(0, op);
        const char* raw = std::getenv(name.c_str());
        const bool colon = op != std::string::npos && inner[op] == ':';
        const std::size_t kind_at = op == std::string::npos ? op : op + (colon ? 1 : 0);
        const char kind =
            kind_at == std::string::npos || kind_at >= inner.size() ? 0 : inner[kind_at];
        const std::string arg = kind == 0 ? "" : inner.substr(kind_at + 1);
        // The colon decides whether an empty value counts as missing. With A set to the empty
        // string, "${A:-x}" gives "x" and "${A-x}" gives nothing.
        const bool missing = raw == nullptr || (colon && *raw == '\0');
        if (missing && kind == '?') {
            error = "required variable " + name + " is missing a value: " + arg;
            return std::nullopt;
        }
        // A default is used when the variable is missing. A missing variable with neither a
        // default nor a '?' is filled in as empty text, not reported as an error.
        out += missing && kind == '-' ? arg : (raw ? raw : "");
        // Continues at the closing brace, which the loop's own step then passes.
        i = close;
    }
    return out;
}

// Answers the argument after the first exact match of the name. The joined form "--format=x" is
// not recognised, and an absent option, or one that is the last argument, gives an empty string.
std::string opt(const Args& a, const std::string& name) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == name) return a[i + 1];
    return {};
}
bool swarm_active(const json& s) { return s.value("swarm", "inactive") == "active"; }
const char* kNotManager =
    "Error response from daemon: This node is not a swarm manager. Use \"docker swarm init\" or "
    "\"docker swarm join\" to connect this node to swarm and try again.\n";

// Stretches one hash to 64 hex digits, 16 or more a round, mixing the hash between rounds. The id
// depends on the seed alone, so "network create" and a refused "network rm" both seed it with
// "net" plus the name to speak of the same network.
std::string fake_id(const std::string& seed) {
    std::string id;
    std::size_t h = std::hash<std::string>{}(seed);
    while (id.size() < 64) {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016zx", h);
        id += buf;
        h = h * 1099511628211ULL + 7;
    }
    return id.substr(0, 64);
}

// Answers the deployed stacks plus the removed ones that still linger, and counts each lingering
// one down. With a count of 2 the first listing shows the stack and stores 1, the second shows it
// and drops it, and the third no longer has it. Every call uses up one listing, so call it once
// per command.
json listed_stacks(json& s) {
    // A copy, so that lingering names added below do not get back into the saved "stacks" list.
    json names = arr(s, "stacks");
    json& removing = obj(s, "removing");
    // Collected apart because "removing" is still being iterated over.
    json left = json::object();
    for (auto& [name, count] : removing.items()) {
        if (!has(names, name)) names.push_back(name);
        if (count.get<int>() > 1) left[name] = count.get<int>() - 1;
    }
    removing = left;
    return names;
}

// Finds the first container whose id starts with ref or whose name equals it. The check for an
// empty ref is needed because every id starts with the empty string. The pointer leads into the
// state and holds until the containers list is changed.
const json* find_container(json& s, const std::string& ref) {
    for (const auto& c : arr(s, "containers")) {
        const std::string id = c.value("id", "");
        const std::string name = c.contains("ps") ? c["ps"].value("Names", "") : "";
        if ((!ref.empty() && id.rfind(ref, 0) == 0) || name == ref) return &c;
    }
    return nullptr;
}

// Runs one command against the state and changes it in place; main saves it afterwards, also when
// the reply is a failure. A command or subcommand that no branch answers falls through to the
// error at the end.
Reply handle(json& s, const Args& a) {
    if (a.empty()) return fail("Usage:  docker [OPTIONS] COMMAND\n");
    const std::string& cmd = a[0];
    const bool daemon = s.value("daemon_running", true);
    // Comes before the commands, so a stopped daemon refuses them without changing what they would
    // have changed.
    if (!daemon && cmd != "login") {
        return fail(
            "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker "
            "daemon running?\n");
    }
    if (cmd == "version") return ok(s.value("server_version", "24.0.7") + "\n");
    // Prints the bare swarm state whatever format was asked for.
    if (cmd == "info") return ok(s.value("swarm", "inactive") + "\n");
    if (cmd == "swarm" && a.size() > 1 && a[1] == "init") {
        if (swarm_active(s)) {
            return fail(
                "Error response from daemon: This node is already part of a swarm. Use \"docker "
                "swarm leave\" to leave this swarm and join another one.\n");
        }
        s["swarm"] = "active";
        return ok(
            "Swarm initialized: current node (dxn1zf6l61qsb1josjja83ngz) is now a manager.\n\n"
            "To add a worker to this swarm, run the following command:\n\n"
            "    docker swarm join --token SWMTKN-1-49nj1cmql0jkz5s954yi3oex3nedyz0fb0xx14ie39trti4"
            "wxv-8vxv8rssmk743ojnwacrr2e7c 192.168.99.100:2377\n\n"
            "To add a manager to this swarm, run 'docker swarm join-token manager' and follow the "
            "instructions.\n\n");
    }
    if (cmd == "stack" && a.size() > 1) {
        // Checked before the subcommand, so even "stack ls" fails while the swarm is inactive.
        if (!swarm_active(s)) return fail(kNotManager);
        const std::string& sub = a[1];
        if (sub == "ls") {
            const std::string format = opt(a, "--format");
            std::string out;
            for (const auto& n : listed_stacks(s)) {
                const std::string name = n.get<std::string>();
                // Just this exact format gives bare names; anything else gives one JSON object a
                // line.
                if (format == "{{.Name}}") {
                    out += name + "\n";
                } else {
                    json line = {{"Name", name},
                                 {"Namespace", ""},
                                 {"Orchestrator", "Swarm"},
                                 {"Services", "1"}};
                    out += line.dump() + "\n";
                }
            }
            return ok(out);
        }
        // The file must open, its variables must resolve and the external network must exist
        // before the stack is recorded, so a refused deploy does not add it. The stack's name is
        // taken from the last argument.
        if (sub == "deploy") {
            const std::string file = opt(a, "-c");
            const std::string name = a.back();
            std::ifstream in(file);
            if (!in) return fail("open " + file + ": no such file or directory\n");
            std::string error;
            const auto filled =
                interpolate(std::string{std::istreambuf_iterator<char>(in), {}}, error);
            if (!filled) return fail(error + "\n");
            const std::string& text = *filled;
            // A plain text search: the network is required as soon as its name appears anywhere in
            // the filled file, even in a comment.
            if (text.find("orvanta-default") != std::string::npos &&
                !has(arr(s, "networks"), "orvanta-default")) {
                return fail(
                    "network \"orvanta-default\" is declared as external, but could not be found. "
                    "You need to create a swarm-scoped network before the stack is deployed\n");
            }
            json images = json::array();
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                const auto at = line.find("image:");
                // Takes a line only if "image:" is the first thing on it after spaces, which
                // leaves out commented lines and keys that merely end in "image:".
                if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
                // For a line with two spaces, then image: "app:1", at is 2 and the text after the
                // key starts at 8. Leading spaces go first, then one pair of double quotes, which
                // leaves app:1.
                std::string image = line.substr(at + 6);
                image.erase(0, image.find_first_not_of(' '));
                if (image.size() >= 2 && image.front() == '"' && image.back() == '"') {
                    image = image.substr(1, image.size() - 2);
                }
                images.push_back(image);
            }
            // Replaces the list of an earlier deploy. The names are taken from the filled text, so
            // a test sees the values the variables had at this call.
            obj(s, "stack_images")[name] = images;
            const bool update = has(arr(s, "stacks"), name);
            if (!update) arr(s, "stacks").push_back(name);
            // A stack deployed again is no longer going away, so the countdown left by an earlier
            // removal is dropped.
            obj(s, "removing").erase(name);
            return ok(std::string(update ? "Updating" : "Creating") + " service " + name + "_" +
                      name + "\n");
        }
        if (sub == "rm" && a.size() > 2) {
            const std::string name = a[2];
            // An unknown stack is reported on stderr but the exit code is 0, so a caller cannot
            // tell it from a removal by the code.
            if (!has(arr(s, "stacks"), name))
                return {0, "", "Nothing found in stack: " + name + "\n"};
            erase(arr(s, "stacks"), name);
            // The stack leaves "stacks" at once and only its listings linger. A deploy in that
            // time therefore answers "Creating", not "Updating".
            const int lag = s.value("stack_rm_lag", 0);
            if (lag > 0) obj(s, "removing")[name] = lag;
            return ok("Removing service " + name + "_" + name + "\n");
        }
    }
    if (cmd == "network" && a.size() > 1) {
        const std::string& sub = a[1];
        json& nets = arr(s, "networks");
        if (sub == "ls") {
            std::string filter = opt(a, "--filter");
            // The rest is matched as a substring, so "name=orv" also lists "orvanta-default".
            // Without a filter the text is empty, which is found in every name, and all networks
            // are listed.
            if (filter.rfind("name=", 0) == 0) filter = filter.substr(5);
            std::string out;
            for (const auto& n : nets) {
                const std::string name = n.get<std::string>();
                if (name.find(filter) != std::string::npos) out += name + "\n";
            }
            return ok(out);
        }
        if (sub == "create") {
            const std::string name = a.back();
            if (has(nets, name)) {
                return fail("Error response from daemon: network with name " + name +
                            " already exists\n");
            }
            nets.push_back(name);
            return ok(fake_id("net" + name) + "\n");
        }
        if (sub == "rm" && a.size() > 2) {
            const std::string name = a[2];
            if (!has(nets, name)) {
                return fail("Error response from daemon: network " + name + " not found\n");
            }
            // Each refusal uses up one count: with 2, two removals fail and the third succeeds. If
            // the network is set to vanish on a failed removal, it is gone after the first
            // refusal, and the next try stops at "not found" above without using a count.
            const int failures = s.value("network_rm_failures", 0);
            if (failures > 0) {
                s["network_rm_failures"] = failures - 1;
                if (s.value("network_vanishes_on_failed_rm", false)) erase(nets, name);
                return fail("Error response from daemon: error while removing network: network " +
                            name + " id " + fake_id("net" + name).substr(0, 25) +
                            " has active endpoints\n");
            }
            erase(nets, name);
            return ok(name + "\n");
        }
    }
    if (cmd == "volume" && a.size() > 2) {
        json& vols = arr(s, "volumes");
        const std::string name = a.back();
        if (a[1] == "inspect") {
            // The error goes to stderr while stdout still carries an empty JSON list, so a caller
            // that parses stdout gets a valid document.
            if (!has(vols, name)) {
                return fail("Error response from daemon: get " + name + ": no such volume\n",
                            "[]\n");
            }
            json doc = json::array({{{"Driver", "local"},
                                     {"Name", name},
                                     {"Scope", "local"},
                                     {"Labels", json::object()}}});
            return ok(doc.dump(4) + "\n");
        }
        if (a[1] == "create") {
            // Creating a volume that exists succeeds and adds no second entry, unlike creating a
            // network.
            if (!has(vols, name)) vols.push_back(name);
            return ok(name + "\n");
        }
    }
    if (cmd == "image" && a.size() > 1 && a[1] == "inspect") {
        const std::string ref = a.back();
        json& images = obj(s, "images");
        if (!images.contains(ref)) {
            return fail("Error response from daemon: No such image: " + ref + "\n");
        }
        // Prints the stored digest as bare text, not the JSON document, whatever format was asked
        // for.
        return ok(images[ref].get<std::string>() + "\n");
    }
    if (cmd == "pull" && a.size() > 1) {
        const std::string ref = a[1];
        json& images = obj(s, "images");
        json& pulls = obj(s, "pull_digests");
        const auto tag_pos = ref.rfind(':');
        const std::string tag = tag_pos == std::string::npos ? "latest" : ref.substr(tag_pos + 1);
        // A scripted digest comes before what is already held. The comparison has to precede the
        // assignment, since it tells "up to date" from "newer". If the digests differ, the first
        // pull reports a newer image and stores it, and a second pull of the same reference
        // reports it as up to date.
        if (pulls.contains(ref)) {
            const std::string digest = pulls[ref].get<std::string>();
            const bool same = images.contains(ref) && images[ref] == digest;
            images[ref] = digest;
            // Keeps what follows the '@'. Without one, find answers npos, adding 1 wraps to 0 and
            // the whole text is kept.
            const std::string sha = digest.substr(digest.find('@') + 1);
            if (same) {
                return ok(tag + ": Pulling from " + ref + "\nDigest: " + sha +
                          "\nStatus: Image is up to date for " + ref + "\n" + ref + "\n");
            }
            return ok(tag + ": Pulling from " + ref + "\n4f4fb700ef54: Pull complete\nDigest: " +
                      sha + "\nStatus: Downloaded newer image for " + ref + "\n" + ref + "\n");
        }
        // With no scripted digest, an image already held counts as current and keeps its digest;
        // any other reference is refused.
        if (images.contains(ref)) {
            return ok(tag + ": Pulling from " + ref + "\nStatus: Image is up to date for " + ref +
                      "\n" + ref + "\n");
        }
        return fail("Error response from daemon: pull access denied for " + ref +
                    ", repository does not exist or may require 'docker login'\n");
    }
    if (cmd == "service" && a.size() > 1 && a[1] == "update") {
        if (!swarm_active(s)) return fail(kNotManager);
        const std::string name = a.back();
        bool known = has(arr(s, "services"), name);
        // Deployed stacks bring their service with them: "web" makes "web_web" known without an
        // entry in "services". The update itself changes nothing in the state.
        for (const auto& st : arr(s, "stacks"))
            if (st.get<std::string>() + "_" + st.get<std::string>() == name) known = true;
        if (!known) return fail("Error response from daemon: service " + name + " not found\n");
        return ok(name +
                  "\noverall progress: 1 out of 1 tasks \n1/1: running   "
                  "[==================================================>] \nverify: Service "
                  "converged \n");
    }
    if (cmd == "ps") {
        const std::string filter = opt(a, "--filter");
        const std::string format = opt(a, "--format");
        std::string out;
        if (filter.rfind("label=com.docker.swarm.service.name=", 0) == 0) {
            // The search starts at 6 to pass the '=' of "label=", which is at 5. The next '=' is
            // the one before the service's name.
            const std::string service = filter.substr(filter.find('=', 6) + 1);
            json& map = obj(s, "service_containers");
            if (map.contains(service)) {
                for (const auto& id : map[service]) out += id.get<std::string>() + "\n";
            }
            return ok(out);
        }
        // Any filter that is not by name leaves the word empty, and the empty word matches every
        // container that has a "ps" member.
        std::string word = filter.rfind("name=", 0) == 0 ? filter.substr(5) : "";
        for (const auto& c : arr(s, "containers")) {
            if (!c.contains("ps")) continue;
            const std::string name = c["ps"].value("Names", "");
            if (name.find(word) == std::string::npos) continue;
            out += (format == "{{.ID}}" ? c["ps"].value("ID", "") : c["ps"].dump()) + "\n";
        }
        return ok(out);
    }
    if (cmd == "inspect") {
        // Goes on after an unknown object: the ones found are still printed, the missing ones are
        // listed on stderr and the exit code is 1.
        json found = json::array();
        std::string err;
        for (std::size_t i = 1; i < a.size(); ++i) {
            const json* c = find_container(s, a[i]);
            if (!c) {
                err += "Error: No such object: " + a[i] + "\n";
                continue;
            }
            found.push_back({{"Id", c->value("id", "")},
                             {"Image", c->value("image_id", "")},
                             {"Name", "/" + (*c)["ps"].value("Names", "")},
                             {"State", {{"Status", (*c)["ps"].value("State", "")}}}});
        }
        const std::string out = found.dump(4) + "\n";
        if (!err.empty()) return {1, out, err};
        return ok(out);
    }
    if (cmd == "stats") {
        std::string out;
        for (std::size_t i = 1; i < a.size(); ++i) {
            // Options are passed over. "--format" is followed by its value, which must be skipped
            // too or it would be looked up as a container.
            if (a[i].rfind("--", 0) == 0) {
                if (a[i] == "--format") ++i;
                continue;
            }
            const json* c = find_container(s, a[i]);
            // Unlike inspect, the first unknown container ends the command and the lines gathered
            // so far are not printed.
            if (!c) return fail("Error response from daemon: No such container: " + a[i] + "\n");
            if (c->contains("stats")) out += (*c)["stats"].dump() + "\n";
        }
        return ok(out);
    }
    if (cmd == "rm") {
        std::string out;
        json& map = obj(s, "service_containers");
        for (std::size_t i = 1; i < a.size(); ++i) {
            if (a[i] == "-f") continue;
            // The id has to match in full. It is taken out of every service's list, so a later ps
            // by service label no longer shows it. Assigning to a list in place leaves the map's
            // keys alone, so the loop stays valid.
            for (auto& [svc, ids] : map.items()) erase(ids, a[i]);
            out += a[i] + "\n";
        }
        return ok(out);
    }
    return fail("docker: '" + cmd + "' is not a docker command.\nSee 'docker --help'\n");
}

// A fault applies when its args are the first arguments of the call: ["network", "rm"] matches
// "network rm web" but not "network ls". One without args matches every call, and one with more
// args than the call has does not match.
bool matches(const json& fault, const Args& a) {
    if (!fault.contains("args")) return true;
    const auto& prefix = fault["args"];
    if (prefix.size() > a.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (prefix[i] != a[i]) return false;
    return true;
}

}  // namespace

// Under one lock it loads the state, logs the call, picks a fault, works out the reply and saves.
// Delays and output come after the lock is released.
int main(int argc, char** argv) {
    const char* dir_env = std::getenv("ORV_DOCKER_STANDIN_STATE");
    if (!dir_env) {
        std::fprintf(stderr, "docker stand-in: ORV_DOCKER_STANDIN_STATE is not set\n");
        return 125;
    }
    const fs::path dir(dir_env);
    const Args args(argv + 1, argv + argc);

    std::string input;
    // Only login takes its password from stdin. Reading it for other commands could block on an
    // input that nobody closes. It is read before the lock is taken, so a slow writer does not
    // hold up other runs.
    if (!args.empty() && args[0] == "login") {
        input.assign(std::istreambuf_iterator<char>(std::cin), {});
    }

    // Held from before the state is read until the new one is in place, so runs at the same time
    // cannot lose each other's changes. The lock needs a file of its own: state.json is replaced
    // by a rename, and a lock on it would stay with the old file.
    const int lock = ::open((dir / "state.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return 125;

    json state = json::object();
    // Parsing with exceptions off gives a discarded value for broken text. That is not an object,
    // so a missing or unreadable state becomes an empty one and the defaults apply.
    if (std::ifstream in(dir / "state.json"); in) state = json::parse(in, nullptr, false);
    if (!state.is_object()) state = json::object();
    {
        // Written before the fault is applied, so calls that fail or hang are in the log too, and
        // under the lock, so that lines of parallel runs keep apart.
        std::ofstream log(dir / "calls.jsonl", std::ios::app);
        json line = {{"argv", args}};
        if (!args.empty() && args[0] == "login") line["stdin"] = input;
        log << line.dump() << "\n";
    }

    json fault;
    json& faults = arr(state, "faults");
    // The first matching fault wins, so a narrow one must stand before a general one. It is copied
    // because the list is rebuilt below.
    for (auto& f : faults) {
        if (!matches(f, args)) continue;
        fault = f;
        if (f.contains("times")) f["times"] = f["times"].get<int>() - 1;
        break;
    }
    // A fault with times 1 was just counted to 0 and is dropped here, having served this one call.
    // One without times stays for good.
    json kept = json::array();
    for (const auto& f : faults)
        if (!f.contains("times") || f["times"].get<int>() > 0) kept.push_back(f);
    faults = kept;

    Reply reply;
    // A fault without "exit" does not replace the reply: the command does its work as usual and is
    // only delayed or left hanging. One with "exit" skips the command, so nothing changes in the
    // state but the fault's own count.
    const bool scripted = fault.is_object() && fault.contains("exit");
    if (scripted) {
        reply.code = fault["exit"].get<int>();
        reply.out = fault.value("stdout", "");
        if (fault.contains("stdout_bytes")) {
            // Each number is one raw byte, added after the "stdout" text, because a JSON string
            // cannot hold bytes that are not UTF-8.
            for (const auto& b : fault["stdout_bytes"])
                reply.out += static_cast<char>(b.get<int>());
        }
        reply.err = fault.value("stderr", "");
        if (fault.contains("stderr_bytes")) {
            for (const auto& b : fault["stderr_bytes"])
                reply.err += static_cast<char>(b.get<int>());
        }
    } else if (!args.empty() && args[0] == "login") {
        const std::string user = [&] {
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "--username") return args[i + 1];
            return std::string();
        }();
        const json& users = obj(state, "registry_users");
        // With no registered users any password that is not empty is accepted. Otherwise the user
        // must be known and the input must equal the password exactly.
        const bool accepted =
            users.empty() ? !input.empty() : users.contains(user) && users[user] == input;
        reply = accepted ? ok("Login Succeeded\n")
                         : fail("Error response from daemon: Get \"https://" + args.back() +
                                "/v2/\": unauthorized: incorrect username or password\n");
    } else {
        reply = handle(state, args);
    }

    {
        // Written beside the real file and then renamed over it, so a test that reads the state
        // without the lock finds the old or the new text, not half of one. The stream is closed
        // first because buffered text would otherwise be missing at the rename.
        const fs::path tmp = dir / "state.json.tmp";
        std::ofstream out(tmp);
        out << state.dump(2) << "\n";
        out.close();
        fs::rename(tmp, dir / "state.json");
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);

    // Comes after the state is saved and the lock released, so a slow or hanging call does not
    // block others and its effects are already visible.
    if (fault.is_object()) {
        if (fault.value("hang", false)) {
            for (;;) ::pause();
        }
        if (const int ms = fault.value("sleep_ms", 0); ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }
    // Written by length, since scripted bytes may include a zero.
    std::fwrite(reply.out.data(), 1, reply.out.size(), stdout);
    std::fwrite(reply.err.data(), 1, reply.err.size(), stderr);
    return reply.code;
}
