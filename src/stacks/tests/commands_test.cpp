#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "docker_fixture.hpp"
#include "orv/platform/process.hpp"
#include "orv/standins/docker_processes.hpp"

namespace orv::stacks {
namespace {

using Argv = std::vector<std::string>;
using testing::DockerFixture;

// Runs body and returns the text of its CommandError, or nullopt when it returns normally. An
// empty string is therefore a real failure that carried no text. Any other exception type passes
// through and fails the test.
std::optional<std::string> rejected(const std::function<void()>& body) {
    try {
        body();
    } catch (const CommandError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Builds one scripted answer for calls that begin with prefix. The prefix may be a single word,
// such as "info", or long enough to reach a file path, which singles out the deployment of one
// stack.
Json fault(Argv prefix, int exit, std::string out = {}, std::string err = {}) {
    return {{"args", prefix}, {"exit", exit}, {"stdout", out}, {"stderr", err}};
}

class StackCommands : public DockerFixture {};

TEST_F(StackCommands, BasicCommandsRunTheirArgvAndAnswer) {
    set_state({{"swarm", "inactive"},
               {"stacks", {"orvanta-db"}},
               {"containers",
                {{{"id", "abc123456789ffff"},
                  {"ps", {{"ID", "abc123456789"}, {"Names", "orvanta-x"}}}}}}});
    EXPECT_EQ(check_docker_available(options_), OrderedJson(true));
    EXPECT_EQ(check_swarm_mode(options_), OrderedJson(false));
    const OrderedJson init = enable_swarm_mode(options_);
    EXPECT_TRUE(init.get<std::string>().starts_with("Swarm initialized: current node"));
    EXPECT_TRUE(init.get<std::string>().ends_with("\n\n"));  // untrimmed
    EXPECT_EQ(check_swarm_mode(options_), OrderedJson(true));
    // What the tool wrote to standard error becomes the error text with its final newline kept.
    // The registry login differs: its text is trimmed.
    EXPECT_EQ(rejected([&] { enable_swarm_mode(options_); }),
              "Error response from daemon: This node is already part of a swarm. Use \"docker "
              "swarm leave\" to leave this swarm and join another one.\n");
    EXPECT_EQ(get_docker_stacks(options_).dump(),
              R"([{"Name":"orvanta-db","Namespace":"","Orchestrator":"Swarm","Services":"1"}])");
    const std::string doc = inspect_container("abc123456789", options_).get<std::string>();
    EXPECT_EQ(Json::parse(doc)[0]["Id"], "abc123456789ffff");
    EXPECT_TRUE(doc.ends_with("\n"));
    EXPECT_EQ(rejected([&] { inspect_container("nope", options_); }),
              "Error: No such object: nope\n");

    // The record also shows what did not happen: the refused second init and the unknown container
    // each appear once, so a failed call is not retried.
    EXPECT_EQ(calls(), (std::vector<Argv>{
                           {"version", "--format", "{{.Server.Version}}"},
                           {"info", "--format", "{{.Swarm.LocalNodeState}}"},
                           {"swarm", "init"},
                           {"info", "--format", "{{.Swarm.LocalNodeState}}"},
                           {"swarm", "init"},
                           {"stack", "ls", "--format", "{{json .}}"},
                           {"inspect", "abc123456789"},
                           {"inspect", "nope"},
                       }));
}

TEST_F(StackCommands, RunnerFailureTexts) {
    // The third fault gives its output as byte numbers because FF cannot occur in valid UTF-8 and
    // so has no place in a JSON string.
    set_state({{"faults",
                {fault({"stack", "ls"}, 1),
                 fault({"inspect"}, 0, "", ""),
                 {{"args", {"swarm"}}, {"exit", 0}, {"stdout_bytes", {0x6F, 0x6B, 0xFF}}}}}});
    EXPECT_EQ(rejected([&] { get_docker_stacks(options_); }), "");  // exit 1, empty stderr
    // Standard output is decoded strictly even when the exit code is 0. 6F 6B reads as "ok", then
    // FF at index 2 cannot start a sequence, so the error has length 1.
    EXPECT_EQ(rejected([&] { enable_swarm_mode(options_); }),
              "UTF-8 error: invalid utf-8 sequence of 1 bytes from index 2");
    // Empty output with exit code 0 is a valid answer, not a failure.
    EXPECT_EQ(inspect_container("x", options_), OrderedJson(""));

    // Lenient decoding of the error text.
    set_state({{"faults",
                {{{"args", {"stack"}},
                  {"exit", 3},
                  {"stdout", "ignored"},
                  {"stderr_bytes", {0x62, 0xFF, 0x0A}}}}}});
    // With exit code 3 standard output is ignored. In the error text 62 stays "b", FF becomes
    // U+FFFD and the newline is kept, so a bad byte cannot hide the tool's message.
    EXPECT_EQ(rejected([&] { get_docker_stacks(options_); }), "b\xEF\xBF\xBD\n");
}

TEST_F(StackCommands, SwarmStateMustReadActive) {
    // The state is trimmed and then compared whole and case-sensitively. A search for the word
    // would not do, since "inactive" contains "active".
    for (const auto& [out, expected] :
         std::vector<std::pair<std::string, bool>>{{"active\n", true},
                                                   {" active\r\n", true},
                                                   {"inactive\n", false},
                                                   {"pending\n", false},
                                                   {"Active\n", false},
                                                   {"", false}}) {
        set_state({{"faults", {fault({"info"}, 0, out)}}});
        EXPECT_EQ(check_swarm_mode(options_), OrderedJson(expected)) << out;
    }
    // The exit code counts before the text: "active" printed by a failed call still reads as
    // false, and no error is raised.
    set_state({{"faults", {fault({"info"}, 1, "active\n")}}});
    EXPECT_EQ(check_swarm_mode(options_), OrderedJson(false));
}

TEST_F(StackCommands, ToolNotFoundAndLaterCandidates) {
    // One candidate is a path and one a bare name, and neither can be started. The two status
    // questions answer false for this, while the commands that do work fail with "docker not
    // found".
    options_.candidates = {"/nonexistent/docker", "no-such-docker-tool"};
    EXPECT_EQ(check_docker_available(options_), OrderedJson(false));
    EXPECT_EQ(check_swarm_mode(options_), OrderedJson(false));
    EXPECT_EQ(rejected([&] { get_docker_stacks(options_); }), "docker not found");
    EXPECT_EQ(rejected([&] { docker_registry_login("r", "u", "p", options_); }),
              "docker not found");
    EXPECT_EQ(rejected([&] { pull_and_check_image("img", options_); }), "docker not found");
    EXPECT_EQ(rejected([&] { redeploy_service("img", "orvanta-db_orvanta-db", options_); }),
              "docker not found");

    options_.candidates.push_back(std::string(ORV_DOCKER_STANDIN_DIR) + "/docker");
    EXPECT_EQ(check_docker_available(options_), OrderedJson(true));
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(StackCommands, EveryRunHasATimeLimitAndIsStopped) {
    set_state({{"faults",
                {{{"args", {"version"}}, {"hang", true}},
                 {{"args", {"swarm"}}, {"hang", true}},
                 {{"args", {"pull"}}, {"hang", true}},
                 {{"args", {"login"}}, {"hang", true}}}}});
    // The two limits differ so that the error text tells which one a command runs under: swarm and
    // login stop at 300 ms, pull at 400 ms.
    options_.quick_limit = std::chrono::milliseconds(300);
    options_.slow_limit = std::chrono::milliseconds(400);
    const auto start = std::chrono::steady_clock::now();
    // The availability check turns a timeout into false, while the three commands after it report
    // the timeout as an error.
    EXPECT_EQ(check_docker_available(options_), OrderedJson(false));
    EXPECT_EQ(rejected([&] { enable_swarm_mode(options_); }),
              "docker swarm did not finish within 300 ms and was stopped");
    EXPECT_EQ(rejected([&] { pull_orvanta_api_image(options_); }),
              "docker pull did not finish within 400 ms and was stopped");
    EXPECT_EQ(rejected([&] { docker_registry_login("r", "u", "p", options_); }),
              "docker login did not finish within 300 ms and was stopped");
    // The four limits add up to 300 + 300 + 400 + 300 = 1300 ms. The bound of 10 seconds leaves
    // room for a slow machine and still fails if a run is left waiting for its tool.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A login that hangs is a child like every other: killed outright, the program takes it along.
TEST_F(StackCommands, AHangingLoginEndsWithAKilledProgram) {
    set_state({{"faults", {{{"args", {"login"}}, {"hang", true}}}}});
    // The command's own limit must not end the login first, or the test would prove nothing about
    // the kill. Five minutes lies well beyond the 60 and 30 seconds waited below.
    options_.quick_limit = std::chrono::minutes(5);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    // The child leaves through _exit so that it does not run the teardown and exit handlers that
    // belong to the parent.
    if (program == 0) {
        (void)rejected([&] { docker_registry_login("r", "u", "p", options_); });
        ::_exit(0);
    }
    const auto tools = [&] { return standins::docker_processes(state_dir_); };
    // Polls pred every 20 ms until it holds or the limit passes. The last call decides the result,
    // so a condition that comes true during the final sleep still counts.
    const auto within = [](std::chrono::seconds limit, const auto& pred) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pred();
    };
    // The stand-in notes the call, then hangs.
    const bool hanging = within(std::chrono::seconds(60), [&] { return calls().size() == 1; });
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Asserted after the kill and waitpid, because an assertion that returned earlier would leave
    // the forked program running.
    ASSERT_TRUE(hanging);
    std::vector<pid_t> left;
    const bool gone = within(std::chrono::seconds(30), [&] { return (left = tools()).empty(); });
    // Tools still alive in the last listing are killed before the result is reported, so a failing
    // test leaves no hanging process behind.
    for (const pid_t pid : left) ::kill(pid, SIGKILL);
    EXPECT_TRUE(gone) << "docker login outlived the program";
}

// A run that prints without end is read to its end (no full pipe stalls it) while only the
// kept size is held; a cut answer is never parsed, a cut error text says what it left out.
TEST_F(StackCommands, OutputBeyondTheKeptSizeIsNotHeld) {
    options_.output_keep = 1024;
    // 200 KiB is more than a pipe usually buffers (64 KiB on Linux), so a reader that stopped at
    // 1024 bytes would leave the tool blocked in its write.
    const std::string flood(200 * 1024, 'x');
    // "é" is two bytes: after one "a", the cut falls inside one, which goes with the rest.
    std::string accents = "a";
    for (int i = 0; i < 1025; ++i) accents += "\xC3\xA9";
    // The "a" and 511 whole characters make 1 + 2 * 511 = 1023 bytes. Byte 1024 would be the first
    // half of the next "é", so it is given up and counted as omitted: 2051 - 1023 = 1028 bytes.
    const std::string accents_kept = accents.substr(0, 1023);
    set_state({{"faults",
                {fault({"stack"}, 0, flood), fault({"inspect", "fits"}, 0, std::string(1024, 'i')),
                 fault({"inspect", "loud"}, 1, flood, std::string(3000, 'e')),
                 fault({"swarm"}, 1, "", accents), fault({"login"}, 1, "", flood)}}});

    EXPECT_EQ(rejected([&] { get_docker_stacks(options_); }),
              "docker stack printed more than 1 KiB and its output was not used");
    // Exactly 1024 bytes is at the limit, not beyond it: nothing is dropped, so the answer is
    // used.
    EXPECT_EQ(inspect_container("fits", options_), OrderedJson(std::string(1024, 'i')));
    // For a failed call the cut standard output does not matter. The error text keeps 1024 bytes
    // and the notice reports the other 3000 - 1024 = 1976.
    EXPECT_EQ(rejected([&] { inspect_container("loud", options_); }),
              std::string(1024, 'e') + "\n" + platform::omitted_notice(3000 - 1024) + "\n");
    EXPECT_EQ(rejected([&] { enable_swarm_mode(options_); }),
              accents_kept + "\n" + platform::omitted_notice(accents.size() - 1023) + "\n");
    // The login text ends without a newline, unlike the two before it, because it is trimmed. The
    // notice counts 204800 - 1024 = 203776 bytes.
    EXPECT_EQ(rejected([&] { docker_registry_login("r", "u", "p", options_); }),
              std::string(1024, 'x') + "\n" + platform::omitted_notice(flood.size() - 1024));
}

TEST_F(StackCommands, RegistryLoginSendsThePasswordOnStandardInput) {
    set_state({{"registry_users", {{"kata", "s3cret "}}}});
    // A successful login answers with JSON null. The password ends in a space on purpose, so that
    // trimming it anywhere on the way would show.
    EXPECT_EQ(docker_registry_login("reg.example", "kata", "s3cret ", options_), OrderedJson());
    EXPECT_EQ(rejected([&] { docker_registry_login("reg.example", "kata", "wrong", options_); }),
              "Error response from daemon: Get \"https://reg.example/v2/\": unauthorized: "
              "incorrect username or password");
    const auto records = call_records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["argv"],
              Json({"login", "--username", "kata", "--password-stdin", "reg.example"}));
    // The password arrives with its trailing space and without an added newline, and the argument
    // list above holds only the user name and the registry.
    EXPECT_EQ(records[0]["stdin"], "s3cret ");

    // A refusal explained only on standard output.
    set_state({{"faults", {fault({"login"}, 1, "  denied by policy\n", " \n")}}});
    // The standard error of this fault is blank once trimmed, so the login falls back to standard
    // output, which is trimmed as well.
    EXPECT_EQ(rejected([&] { docker_registry_login("r", "u", "p", options_); }),
              "denied by policy");
}

// Reads the file as raw bytes. A file that cannot be opened gives an empty string instead of an
// error, so a missing file shows up in the later checks on its text.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StackDeployment : public DockerFixture {};

TEST_F(StackDeployment, UnknownNamesAreRefusedBeforeAnyRun) {
    // A stack name must match a known one exactly: different case, a trailing space, an empty name
    // and appended shell text are all refused, for deployment and removal alike.
    for (const std::string name : {"Orvanta-db", "orvanta-db ", "", "orvanta-db; rm -rf /"}) {
        EXPECT_EQ(rejected([&] { deploy_stack(paths_, name, options_); }),
                  "Ismeretlen stack: " + name);
        EXPECT_EQ(rejected([&] { remove_stack(name, options_); }), "Ismeretlen stack: " + name);
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(StackDeployment, CreatesTheNetworkWhenOnlyASimilarNameIsListedThenDeploys) {
    // Docker's name filter matches parts of names, so this network is listed when
    // "orvanta-default" is asked for. Taking any listed line as a match would skip the creation
    // and leave the stack without its network.
    set_state({{"swarm", "active"}, {"networks", {"orvanta-default-old"}}});
    EXPECT_EQ(deploy_stack(paths_, "orvanta-db", options_),
              OrderedJson("Creating service orvanta-db_orvanta-db\n"));
    const std::string file = (paths_.resource_dir / "stacks" / "orvanta-db.yml").string();
    EXPECT_EQ(calls(),
              (std::vector<Argv>{
                  {"network", "ls", "--filter", "name=orvanta-default", "--format", "{{.Name}}"},
                  {"network", "create", "--driver", "overlay", "--attachable", "orvanta-default"},
                  {"stack", "deploy", "-c", file, "--with-registry-auth", "orvanta-db"}}));
    EXPECT_EQ(remove_stack("orvanta-db", options_),
              OrderedJson("Removing service orvanta-db_orvanta-db\n"));
    EXPECT_EQ(calls().back(), (Argv{"stack", "rm", "orvanta-db"}));
}

TEST_F(StackDeployment, NetworkListingFailureStillTriesTheCreation) {
    set_state({{"swarm", "active"},
               {"faults",
                {fault({"network", "ls"}, 1, "", "listing broke\n"),
                 fault({"network", "create"}, 1, "", "Error response from daemon: refused\n")}}});
    // A failed listing is treated as if the network were absent, so the creation is still tried,
    // and it is the creation's error that reaches the caller.
    EXPECT_EQ(rejected([&] { deploy_stack(paths_, "orvanta-api", options_); }),
              "Error response from daemon: refused\n");
    // The two calls are the listing and the creation; the deployment itself is not attempted after
    // the refusal.
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(StackDeployment, ResourceFolderAndStackFileFailures) {
    set_state({{"swarm", "active"}, {"networks", {"orvanta-default"}}});
    std::filesystem::remove(paths_.resource_dir / "stacks" / "orvanta-api.yml");
    EXPECT_EQ(rejected([&] { deploy_stack(paths_, "orvanta-api", options_); }),
              "Stack leíró fájl nem található: " +
                  (paths_.resource_dir / "stacks" / "orvanta-api.yml").string());
    // Default-constructed paths stand for an installation whose resource folder could not be
    // found.
    platform::AppPaths none;
    EXPECT_TRUE(rejected([&] {
                    deploy_stack(none, "orvanta-db", options_);
                })->starts_with("Erőforrás-könyvtár nem elérhető: "));
    // FF is not valid UTF-8 anywhere, so the file is refused with a read error instead of being
    // deployed with replaced characters.
    write_file(paths_.resource_dir / "stacks" / "orvanta-replication.yml", "x: \xFF\n");
    EXPECT_EQ(rejected([&] { deploy_stack(paths_, "orvanta-replication", options_); }),
              "Stack fájl olvasási hiba: stream did not contain valid UTF-8");
    // Network calls may appear in this record, but none of the three failures may get as far as a
    // docker stack command.
    for (const auto& c : calls()) EXPECT_NE(c[0], "stack");
}

// A loopback port that answers, and one that refuses.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    // accept is not called: after listen the kernel completes incoming handshakes by itself, which
    // is enough for a probe that connects and closes.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the kernel for a free one.
        // getsockname then reads back the port it chose, so the test needs no fixed number.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    // Closing the socket gives the port up, after which a connection to it is normally refused.
    // The replication test takes its unreachable port this way.
    ~Listener() { ::close(fd); }
};

TEST_F(StackDeployment, ReplicationNeedsTheCloudDatabase) {
    set_state({{"swarm", "active"}, {"networks", {"orvanta-default"}}});
    const auto file = paths_.resource_dir / "stacks" / "orvanta-replication.yml";
    std::uint16_t closed_port = 0;
    {
        Listener l;
        // The number is saved because the listener ends with this block, which is what turns its
        // port into the closed one used further down.
        closed_port = l.port;
        write_file(file,
                   "services:\n  r:\n    environment:\n      CLOUD_DB_URL: "
                   "\"postgres://rep:pw@127.0.0.1:" +
                       std::to_string(l.port) + "/orvanta\"\n");
        // This deployment has to run inside the block, while the listener is still open, for the
        // database to count as reachable.
        EXPECT_EQ(deploy_stack(paths_, "orvanta-replication", options_),
                  OrderedJson("Creating service orvanta-replication_orvanta-replication\n"));
    }
    // This address has no quotes and a user without a password, unlike the first one. It is still
    // recognised and checked, and the error names its host and port.
    write_file(file, "      CLOUD_DB_URL: postgres://rep@127.0.0.1:" + std::to_string(closed_port) +
                         "/orvanta\n");
    EXPECT_EQ(rejected([&] { deploy_stack(paths_, "orvanta-replication", options_); }),
              "A cloud adatbázis (127.0.0.1:" + std::to_string(closed_port) +
                  ") nem elérhető. Csatlakozz a VPN-hez, majd próbáld újra.");
    // No user information: no check, the deployment goes on.
    write_file(file, "CLOUD_DB_URL: postgres://127.0.0.1:" + std::to_string(closed_port) + "\n");
    // The port is still closed here, so success shows that no check was made. The answer says
    // "Updating" because the first deployment already created the service.
    EXPECT_EQ(deploy_stack(paths_, "orvanta-replication", options_),
              OrderedJson("Updating service orvanta-replication_orvanta-replication\n"));
}

// The stack files as installed name their images' registry through the one setting that also
// names the local API image: a changed setting cannot deploy from two registries.
TEST_F(StackDeployment, TheRegistrySettingDecidesTheImagesOfTheInstalledStackFiles) {
    const std::filesystem::path repo = std::filesystem::path(ORV_REPO_RESOURCES) / "stacks";
    for (const auto& name : known_stacks()) {
        std::string text = read_text(repo / (name + ".yml"));
        // No cloud database to reach here: an address without user information skips the check.
        if (const auto url = find_cloud_db_url(text)) {
            // Swaps only the address that was found and leaves the rest of the installed text as
            // it is, image references included.
            text.replace(text.find(*url), url->size(), "postgres://127.0.0.1/orvanta");
        }
        write_file(paths_.resource_dir / "stacks" / (name + ".yml"), text);
    }
    set_state({{"swarm", "active"}, {"networks", {"orvanta-default"}}});
    options_.registry_host = "registry.studio.example";
    // nullopt from rejected means that the deployment raised no error, which is needed before the
    // recorded images say anything.
    for (const auto& name : known_stacks()) {
        EXPECT_EQ(rejected([&] { deploy_stack(paths_, name, options_); }), std::nullopt) << name;
    }
    const Json images = state()["stack_images"];
    EXPECT_EQ(api_image_ref(options_), "registry.studio.example/brenmoor/brenmoor-api:develop");
    EXPECT_EQ(images["orvanta-api"], Json::array({api_image_ref(options_)}));
    EXPECT_EQ(images["orvanta-replication"],
              Json::array({"registry.studio.example/orvanta/replication:latest"}));
    EXPECT_EQ(images["orvanta-db"], Json::array({"postgres:16-alpine"}));
}

class ContainerListing : public DockerFixture {};

Json container(const std::string& full_id, const std::string& name, const std::string& image,
               std::optional<Json> stats) {
    Json c = {{"id", full_id},
              {"image_id", "sha256:" + full_id.substr(0, 6)},
              {"ps",
               {{"ID", full_id.substr(0, 12)},
                {"Names", name},
                {"Image", image},
                {"Status", "Up 2 hours"},
                {"State", "running"},
                {"CreatedAt", "2026-12-15 10:00:00 +0100 CET"},
                {"Ports", "5432/tcp"},
                {"Command", "\"docker-entrypoint\""}}}};
    if (stats) c["stats"] = *stats;
    return c;
}

TEST_F(ContainerListing, MergesListingInspectionAndStatistics) {
    // Block I/O is present but empty and the process count is absent. The first stays "" in the
    // answer and the second becomes "N/A", so a missing value can be told from an empty one.
    const Json stats = {{"ID", "aaaaaaaaaaaa"},       {"CPUPerc", "0.52%"},
                        {"MemUsage", "40MiB / 1GiB"}, {"MemPerc", "3.9%"},
                        {"NetIO", "1kB / 2kB"},       {"BlockIO", ""},
                        {"Name", "orvanta-db"}};
    // The second container passes docker's partial name filter and must still be dropped, since
    // its name does not begin with the product's. The third has a leading slash that must not
    // count against it and is removed from the answer.
    set_state({{"containers",
                {container("aaaaaaaaaaaa1111", "orvanta-db_orvanta-db.1.x", "postgres:16", stats),
                 container("bbbbbbbbbbbb2222", "not-orvanta", "x", std::nullopt),
                 container("cccccccccccc3333", "/orvanta-api.1",
                           "reg.example:5000/brenmoor/brenmoor-api", std::nullopt)}}});
    const OrderedJson list = get_orvanta_containers(options_);
    ASSERT_EQ(list.size(), 2u);
    // Comparing the dumped text fixes the alphabetical key order along with the values, and shows
    // that the listing's Command field is not passed on.
    EXPECT_EQ(list[0].dump(),
              R"({"blockIo":"","cpuPercent":"0.52%","createdAt":"2026-12-15 10:00:00 +0100 CET",)"
              R"("id":"aaaaaaaaaaaa","image":"postgres:16","imageHash":"sha256:aaaaaa",)"
              R"("imageName":"postgres","imageTag":"16","memPercent":"3.9%",)"
              R"("memUsage":"40MiB / 1GiB","name":"orvanta-db_orvanta-db.1.x","netIo":"1kB / 2kB",)"
              R"("pids":"N/A","ports":"5432/tcp","state":"running","status":"Up 2 hours"})");
    EXPECT_EQ(list[1]["name"], "orvanta-api.1");
    // The colon in "reg.example:5000" belongs to the port. A tag can only follow the last slash,
    // so this image has none and reads as "latest". Splitting at the last colon alone would cut
    // the registry apart.
    EXPECT_EQ(list[1]["imageName"], "reg.example:5000/brenmoor/brenmoor-api");
    EXPECT_EQ(list[1]["imageTag"], "latest");
    for (const char* key : {"cpuPercent", "memUsage", "memPercent", "netIo", "blockIo", "pids"}) {
        EXPECT_EQ(list[1][key], "N/A") << key;
    }
    // Inspection and statistics each run once for all kept containers instead of once per
    // container, and the dropped id is handed to neither.
    EXPECT_EQ(calls(),
              (std::vector<Argv>{{"ps", "--filter", "name=orvanta", "--format", "{{json .}}"},
                                 {"inspect", "aaaaaaaaaaaa", "cccccccccccc"},
                                 {"stats", "--no-stream", "--format", "{{json .}}", "aaaaaaaaaaaa",
                                  "cccccccccccc"}}));
}

TEST_F(ContainerListing, FailedInspectionOrStatisticsStillAnswer) {
    const Json stats = {{"ID", "aaaaaaaaaaaa"}, {"CPUPerc", "1%"}};
    set_state({{"containers", {container("aaaaaaaaaaaa1111", "orvanta-a", "a:1", stats)}},
               {"faults",
                {fault({"inspect"}, 1, "[]", "Error: No such object\n"),
                 fault({"stats"}, 1, "", "Error response from daemon: No such container\n")}}});
    const OrderedJson list = get_orvanta_containers(options_);
    ASSERT_EQ(list.size(), 1u);
    // The listing is enough for an answer: a failed inspection leaves the image hash empty and
    // failed statistics leave "N/A", and neither raises an error.
    EXPECT_EQ(list[0]["imageHash"], "");
    EXPECT_EQ(list[0]["cpuPercent"], "N/A");

    // A listing line that is no JSON, duplicates, and a failed listing.
    set_state({{"faults",
                {fault({"ps"}, 0,
                       "garbage\n{\"ID\":\"d1\",\"Names\":\"orvanta-d\"}\n{\"ID\":\"d1\",\"Names\":"
                       "\"orvanta-d\"}\n")}}});
    const OrderedJson dup = get_orvanta_containers(options_);
    // Of the three printed lines the one that is no JSON is skipped. The two equal ones are both
    // kept, so duplicates are not merged.
    ASSERT_EQ(dup.size(), 2u);
    EXPECT_EQ(dup[0], dup[1]);
    set_state({{"faults", {fault({"ps"}, 1, "", "Cannot connect to the Docker daemon\n")}}});
    // The listing is the one step without a fallback: when it fails, the tool's text becomes the
    // error.
    EXPECT_EQ(rejected([&] { get_orvanta_containers(options_); }),
              "Cannot connect to the Docker daemon\n");
}

TEST_F(ContainerListing, NoProductContainerRunsOnlyTheListing) {
    set_state({{"containers", {container("bbbbbbbbbbbb2222", "my-orvanta", "x", std::nullopt)}}});
    EXPECT_EQ(get_orvanta_containers(options_), OrderedJson::array());
    // With no container kept there are no ids to pass on. The later calls must be skipped, since
    // docker inspect without an id is an error and docker stats without one reports every running
    // container.
    EXPECT_EQ(calls().size(), 1u);
}

class NetworkRebuild : public DockerFixture {
  protected:
    // Gives the path exactly as the deployment passes it after "-c". The tests use it both in
    // expected calls and in fault prefixes, so a difference in form would break either.
    std::string file(const std::string& stack) const {
        return (paths_.resource_dir / "stacks" / (stack + ".yml")).string();
    }
};

TEST_F(NetworkRebuild, RemovesWaitsRebuildsAndDeploysDatabaseFirst) {
    set_state({{"swarm", "active"},
               {"stacks", {"orvanta-db", "foreign", "orvanta-api"}},
               {"stack_rm_lag", 2},
               {"networks", {"orvanta-default"}},
               {"network_rm_failures", 2}});
    const OrderedJson result = reconfigure_orvanta_network(paths_, options_);
    // The removal takes the API before the database, and the deployment starts with the database.
    // The foreign stack is in neither list, and replication is deployed although it was not there
    // before.
    EXPECT_EQ(result.dump(),
              R"({"deployedStacks":["orvanta-db","orvanta-api","orvanta-replication"],)"
              R"("networkRemoved":true,"removedStacks":["orvanta-api","orvanta-db"],)"
              R"("volume":"orvanta-db_orvanta-db","volumeCreated":true})");
    const Argv ls{"stack", "ls", "--format", "{{.Name}}"};
    // Each deployment checks the network again for itself, so this listing comes back before all
    // three deployments even though the rebuild has just created the network.
    const Argv net_ls{"network", "ls", "--filter", "name=orvanta-default", "--format", "{{.Name}}"};
    const Argv net_rm{"network", "rm", "orvanta-default"};
    // After a failed network removal the listing is read again before the next attempt, because
    // the network may be gone by then. The volume is created before any deployment and carries the
    // label by which Docker ties a resource to its stack.
    EXPECT_EQ(
        calls(),
        (std::vector<Argv>{
            ls,
            {"stack", "rm", "orvanta-api"},
            {"stack", "rm", "orvanta-db"},
            ls,
            ls,
            ls,  // two listings still show the removed stacks
            net_ls,
            net_rm,
            net_ls,
            net_rm,
            net_ls,
            net_rm,
            {"volume", "inspect", "orvanta-db_orvanta-db"},
            {"volume", "create", "--label", "com.docker.stack.namespace=orvanta-db",
             "orvanta-db_orvanta-db"},
            net_ls,
            {"network", "create", "--driver", "overlay", "--attachable", "orvanta-default"},
            net_ls,
            {"stack", "deploy", "-c", file("orvanta-db"), "--with-registry-auth", "orvanta-db"},
            net_ls,
            {"stack", "deploy", "-c", file("orvanta-api"), "--with-registry-auth", "orvanta-api"},
            net_ls,
            {"stack", "deploy", "-c", file("orvanta-replication"), "--with-registry-auth",
             "orvanta-replication"},
        }));
    // Two listings still showed the removed stacks and two network removals failed, with one pause
    // for each: 2 + 2 = 4. The successful last try of either loop adds none.
    EXPECT_EQ(sleeps_, 4);
}

TEST_F(NetworkRebuild, NothingToRemoveAndAnExistingVolume) {
    set_state(
        {{"swarm", "active"}, {"stacks", {"foreign"}}, {"volumes", {"orvanta-db_orvanta-db"}}});
    // With just a foreign stack present, no network and the volume in place, there is nothing to
    // take down or wait for, but the deployments still run.
    const OrderedJson result = reconfigure_orvanta_network(paths_, options_);
    EXPECT_EQ(result["removedStacks"], OrderedJson::array());
    EXPECT_EQ(result["networkRemoved"], false);
    EXPECT_EQ(result["volumeCreated"], false);
    // The second argument is read only after the first has matched, and it exists there because
    // docker volume and docker network calls carry a subcommand.
    for (const auto& c : calls()) {
        EXPECT_FALSE(c[0] == "volume" && c[1] == "create");
        EXPECT_FALSE(c[0] == "network" && c[1] == "rm");
    }
    EXPECT_EQ(sleeps_, 0);
}

TEST_F(NetworkRebuild, NetworkGoneAfterAFailedRemovalCountsAsRemoved) {
    set_state({{"swarm", "active"},
               {"networks", {"orvanta-default"}},
               {"network_rm_failures", 1},
               {"network_vanishes_on_failed_rm", true}});
    // The removal reports an error, yet the listing after it no longer shows the network. That
    // counts as removed, with neither a second attempt nor a pause.
    EXPECT_EQ(reconfigure_orvanta_network(paths_, options_)["networkRemoved"], true);
    int removals = 0;
    // The condition is a bool, so each network removal adds 1 to the count and any other call adds
    // 0.
    for (const auto& c : calls()) removals += c[0] == "network" && c[1] == "rm";
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(sleeps_, 0);
}

TEST_F(NetworkRebuild, BoundedWaitsFailWithTheirTexts) {
    // Five attempts keep the test short, and the values of 100 below lie far beyond them, so both
    // waits must run out. The error text keeps its wording of 60 seconds whatever this setting is.
    options_.rebuild_attempts = 5;
    set_state({{"swarm", "active"}, {"stacks", {"orvanta-api"}}, {"stack_rm_lag", 100}});
    EXPECT_EQ(rejected([&] { reconfigure_orvanta_network(paths_, options_); }),
              "A stackek eltávolítása nem fejeződött be 60 másodpercen belül.");
    // The count equals the number of attempts, so the wait is bounded by tries and not by the
    // clock.
    EXPECT_EQ(sleeps_, 5);

    // The counter runs on through the whole test, so it has to start again at 0 for the second
    // wait to be counted alone.
    sleeps_ = 0;
    set_state(
        {{"swarm", "active"}, {"networks", {"orvanta-default"}}, {"network_rm_failures", 100}});
    EXPECT_EQ(rejected([&] { reconfigure_orvanta_network(paths_, options_); }),
              "A orvanta-default network nem volt eltávolítható 60 másodpercen belül.");
    EXPECT_EQ(sleeps_, 5);
}

TEST_F(NetworkRebuild, PartialFailuresStopWhereTheyHappen) {
    // A failed deployment of the API leaves the database deployed and skips replication.
    set_state({{"swarm", "active"},
               {"faults",
                {fault({"stack", "deploy", "-c", file("orvanta-api")}, 1, "",
                       "failed to create service orvanta-api_orvanta-api\n")}}});
    // The fault's prefix reaches as far as the API's file path, so the database deployment that
    // comes first is not affected by it.
    EXPECT_EQ(rejected([&] { reconfigure_orvanta_network(paths_, options_); }),
              "failed to create service orvanta-api_orvanta-api\n");
    // What was deployed before the failure stays in place; the rebuild does not roll back.
    EXPECT_EQ(state()["stacks"], Json({"orvanta-db"}));

    // A failed stack removal skips the later removals and everything after.
    set_state({{"swarm", "active"},
               {"stacks", {"orvanta-api", "orvanta-db"}},
               {"faults", {fault({"stack", "rm", "orvanta-api"}, 1, "", "rm refused\n")}}});
    EXPECT_EQ(rejected([&] { reconfigure_orvanta_network(paths_, options_); }), "rm refused\n");
    // The refused removal is the last recorded call, so the database stack was not touched and no
    // waiting or network step followed.
    EXPECT_EQ(calls().back(), (Argv{"stack", "rm", "orvanta-api"}));

    // A failed volume creation.
    set_state({{"swarm", "active"},
               {"faults", {fault({"volume", "create"}, 1, "", "no space left on device\n")}}});
    EXPECT_EQ(rejected([&] { reconfigure_orvanta_network(paths_, options_); }),
              "no space left on device\n");

    // The first listing fails.
    set_state({{"swarm", "inactive"}});
    // A node outside a swarm cannot list stacks, so the rebuild ends at its first call, before
    // anything has been removed.
    EXPECT_TRUE(rejected([&] {
                    reconfigure_orvanta_network(paths_, options_);
                })->starts_with("Error response from daemon: This node is not a swarm manager."));
}

class ImageUpdates : public DockerFixture {};

TEST_F(ImageUpdates, HasUpdateOnlyWhenThePullBroughtANewDigest) {
    const std::string img = "reg.example/orvanta/replication:latest";
    // images is what the machine holds before the pull and pulls is what the pull brings. before
    // and after are the digests the answer should report.
    struct Case {
        Json images, pulls;
        std::string before, after;
        bool update;
    };
    // The cases are an unchanged digest, a digest that goes from 1 to 2, and an image that was not
    // there at all. In the last one the empty digest before differs from the one after, so it
    // counts as an update.
    const std::vector<Case> cases{
        {{{img, img + "@sha256:1"}},
         {{img, img + "@sha256:1"}},
         img + "@sha256:1",
         img + "@sha256:1",
         false},
        {{{img, img + "@sha256:1"}},
         {{img, img + "@sha256:2"}},
         img + "@sha256:1",
         img + "@sha256:2",
         true},
        {Json::object(), {{img, img + "@sha256:3"}}, "", img + "@sha256:3", true},
    };
    for (const auto& c : cases) {
        set_state({{"images", c.images}, {"pull_digests", c.pulls}});
        const OrderedJson r = pull_and_check_image(img, options_);
        EXPECT_EQ(r.dump(), OrderedJson({{"digestAfter", c.after},
                                         {"digestBefore", c.before},
                                         {"hasUpdate", c.update},
                                         {"image", img}})
                                .dump());
    }
    const Argv inspect{"image", "inspect", "--format", "{{index .RepoDigests 0}}", img};
    const auto log = calls();
    // The order matters: a pull moves the tag to the new digest, so the old one has to be read
    // before it.
    EXPECT_EQ(std::vector<Argv>(log.begin(), log.begin() + 3),
              (std::vector<Argv>{inspect, {"pull", img}, inspect}));

    // A pull that succeeds while both digest reads fail.
    set_state({{"faults", {fault({"image"}, 1, "", "x\n"), fault({"pull"}, 0, "ok\n")}}});
    const OrderedJson r = pull_and_check_image(img, options_);
    // Both digests are empty and therefore equal, so no update is claimed although the pull itself
    // succeeded.
    EXPECT_EQ(r["hasUpdate"], false);
    EXPECT_EQ(r["digestBefore"], "");
    EXPECT_EQ(r["digestAfter"], "");
}

TEST_F(ImageUpdates, RefusedPullFailsWithTheToolText) {
    set_state(Json::object());
    EXPECT_EQ(rejected([&] { pull_and_check_image("reg.example/none:1", options_); }),
              "Error response from daemon: pull access denied for reg.example/none:1, repository "
              "does not exist or may require 'docker login'\n");
    // The first call is the digest read, whose failure does not stop the command, and the second
    // is the refused pull. The digest is not read again after that.
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(ImageUpdates, RedeployForcesTheServiceUpdate) {
    set_state({{"swarm", "active"}, {"stacks", {"orvanta-api"}}});
    const OrderedJson r = redeploy_service("img:1", "orvanta-api_orvanta-api", options_);
    EXPECT_TRUE(r.dump().starts_with(R"({"image":"img:1","output":)"));
    EXPECT_TRUE(r["output"].get<std::string>().starts_with("orvanta-api_orvanta-api\n"));
    // The output is handed on as printed, with the trailing space and newline that a trimmed text
    // would lose.
    EXPECT_TRUE(r["output"].get<std::string>().ends_with("verify: Service converged \n"));
    EXPECT_EQ(r["service"], "orvanta-api_orvanta-api");
    // Docker leaves a service alone when its settings have not changed, so a tag that now points
    // to a newer image may need --force to restart the tasks.
    EXPECT_EQ(calls(), (std::vector<Argv>{{"service", "update", "--with-registry-auth", "--image",
                                           "img:1", "--force", "orvanta-api_orvanta-api"}}));
}

TEST_F(ImageUpdates, NamesAndReferencesThatWouldActAsOptionsAreRefusedBeforeAnyRun) {
    set_state({{"swarm", "active"}, {"stacks", {"orvanta-api"}}});
    // The service must be a known full name. "orvanta-api" alone is refused because it names the
    // stack, whereas the service carries the stack name twice.
    for (const std::string name : {"", "orvanta-api", "--detach", "Orvanta-api_orvanta-api"}) {
        EXPECT_EQ(rejected([&] { redeploy_service("img:1", name, options_); }),
                  "Ismeretlen szolgáltatás: " + name);
    }
    // Docker would read a value with a leading dash as an option. Images, container ids and
    // registries are therefore refused by their own checks, each with a text that names the value.
    EXPECT_EQ(rejected([&] { redeploy_service("--quiet", "orvanta-api_orvanta-api", options_); }),
              "Érvénytelen image: --quiet");
    EXPECT_EQ(rejected([&] { pull_and_check_image("-q", options_); }), "Érvénytelen image: -q");
    EXPECT_EQ(rejected([&] { inspect_container("--format={{.Id}}", options_); }),
              "Érvénytelen konténer azonosító: --format={{.Id}}");
    EXPECT_EQ(rejected([&] { docker_registry_login("--help", "u", "p", options_); }),
              "Érvénytelen registry: --help");
    EXPECT_TRUE(calls().empty());
}

class ApiService : public DockerFixture {};

TEST_F(ApiService, RestartRemovesTheContainersListedBeforeTheUpdate) {
    const std::string image = api_image_ref();
    EXPECT_TRUE(image.ends_with("/brenmoor/brenmoor-api:develop"));
    set_state({{"swarm", "active"},
               {"stacks", {"orvanta-api"}},
               {"images", {{image, image + "@sha256:1"}}},
               {"service_containers", {{"orvanta-api_orvanta-api", {"c1", "c2", "c3"}}}}});
    // The refresh pulls first and then restarts, and places the whole answer of the restart under
    // "restart".
    const OrderedJson r = refresh_orvanta_api_service(options_);
    EXPECT_EQ(r["image"], image);
    EXPECT_EQ(r["service"], "orvanta-api_orvanta-api");
    EXPECT_EQ(r["restart"]["removedContainers"], OrderedJson({"c1", "c2", "c3"}));
    EXPECT_EQ(r["restart"]["removeOutput"], "c1\nc2\nc3\n");
    std::vector<std::string> keys;
    for (const auto& [k, v] : r.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"image", "pull", "restart", "service"}));
    keys.clear();
    for (const auto& [k, v] : r["restart"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"image", "removeOutput", "removedContainers",
                                              "service", "updateOutput"}));
    // The containers are listed before the update because a later listing would include the new
    // ones, and the forced removal would then take those down as well. "-a" brings in stopped
    // containers too.
    EXPECT_EQ(calls(),
              (std::vector<Argv>{{"pull", image},
                                 {"ps", "-a", "--filter",
                                  "label=com.docker.swarm.service.name=orvanta-api_orvanta-api",
                                  "--format", "{{.ID}}"},
                                 {"service", "update", "--with-registry-auth", "--image", image,
                                  "--force", "orvanta-api_orvanta-api"},
                                 {"rm", "-f", "c1", "c2", "c3"}}));

    // Now the service has no containers: no removal runs.
    const OrderedJson again = restart_orvanta_api_service(options_);
    EXPECT_EQ(again["removedContainers"], OrderedJson::array());
    EXPECT_EQ(again["removeOutput"], "");
    // The update is the last call. Docker rm needs at least one id, so with an empty list the
    // removal has to be left out.
    EXPECT_EQ(calls().back()[0], "service");
}

TEST_F(ApiService, FailuresStopTheRemainingSteps) {
    set_state({{"faults", {fault({"pull"}, 1, "", "pull denied\n")}}});
    EXPECT_EQ(rejected([&] { refresh_orvanta_api_service(options_); }), "pull denied\n");
    // The pull is the sole call: without the new image the running service is neither listed nor
    // updated.
    EXPECT_EQ(calls().size(), 1u);

    set_state(
        {{"swarm", "active"},
         {"faults",
          {fault({"ps"}, 0, "c1\r\n\r\n c2 \n"), fault({"service"}, 1, "", "update failed\n")}}});
    EXPECT_EQ(rejected([&] { restart_orvanta_api_service(options_); }), "update failed\n");
    // The old containers are removed only after a successful update, so a failed one leaves them
    // as they were.
    EXPECT_NE(calls().back()[0], "rm");

    set_state(
        {{"swarm", "active"},
         {"stacks", {"orvanta-api"}},
         {"faults", {fault({"ps"}, 0, "c1\r\n\r\n c2 \n"), fault({"rm"}, 1, "", "rm failed\n")}}});
    EXPECT_EQ(rejected([&] { restart_orvanta_api_service(options_); }), "rm failed\n");
    // The listing "c1\r\n\r\n c2 \n" is split into lines, each is trimmed and the blank one is
    // dropped, leaving c1 and c2. An untrimmed "c1\r" would not name any container.
    EXPECT_EQ(calls().back(), (Argv{"rm", "-f", "c1", "c2"}));
    set_state({{"faults", {fault({"pull"}, 0, "Status: Image is up to date\n")}}});
    // The pull's output keeps its final newline in the answer, and the dumped comparison also
    // fixes the order of the two keys.
    EXPECT_EQ(
        pull_orvanta_api_image(options_).dump(),
        OrderedJson({{"image", api_image_ref()}, {"pullOutput", "Status: Image is up to date\n"}})
            .dump());
}

}  // namespace
}  // namespace orv::stacks

namespace orv::stacks {
namespace {

TEST(RepositoryStackFiles, EveryKnownStackHasItsFile) {
    const std::filesystem::path dir = std::filesystem::path(ORV_REPO_RESOURCES) / "stacks";
    for (const auto& name : known_stacks()) {
        const std::string text = read_text(dir / (name + ".yml"));
        // The service inside the file must bear the stack's own name, since Docker joins stack and
        // service name with an underscore and the commands address "orvanta-db_orvanta-db" and the
        // like.
        EXPECT_NE(text.find("  " + name + ":\n"), std::string::npos) << name;
        // The network has to be marked external because the deployment creates it outside the
        // stack files; otherwise Docker would try to manage a separate one for each stack.
        EXPECT_NE(text.find("orvanta-default:\n    external: true"), std::string::npos) << name;
    }
    EXPECT_NE(read_text(dir / "orvanta-api.yml").find("/brenmoor/brenmoor-api:develop"),
              std::string::npos);
    EXPECT_NE(read_text(dir / "orvanta-replication.yml").find("/orvanta/replication:latest"),
              std::string::npos);
    const auto url = find_cloud_db_url(read_text(dir / "orvanta-replication.yml"));
    ASSERT_TRUE(url);
    // The reachability check before a replication deployment takes its host and port from this
    // address, so the installed file must hold one that can be both found and parsed.
    EXPECT_TRUE(parse_postgres_url(*url));
}

}  // namespace
}  // namespace orv::stacks
