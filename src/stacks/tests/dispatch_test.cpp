// The stack commands as the page calls them: by name, through the program's dispatcher and
// command table, against the docker stand-in first on PATH.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "orv/lib/testing/harness.hpp"
#include "orv/stacks/commands.hpp"

namespace orv::stacks {
namespace {

using Argv = std::vector<std::string>;
using orv::lib::testing::CallResult;
using orv::lib::testing::CommandHarness;

class StackDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        state_dir_ = h_.folders.paths().local_dir / "engine";
        std::filesystem::create_directories(state_dir_);
        setenv("ORV_DOCKER_STANDIN_STATE", state_dir_.c_str(), 1);
        const char* old = std::getenv("PATH");
        saved_path_ = old ? old : "";
        setenv("PATH", (std::string(ORV_DOCKER_STANDIN_DIR) + ":" + saved_path_).c_str(), 1);
        stacks_dir_ = h_.folders.paths().resource_dir / "stacks";
        std::filesystem::create_directories(stacks_dir_);
        for (const auto& name : known_stacks()) {
            std::ofstream(stacks_dir_ / (name + ".yml"))
                << "networks:\n  orvanta-default:\n    external: true\n";
        }
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    // Opening the stream truncates the file, so a second call replaces the whole state and merges
    // nothing. The temporary stream closes at the end of the statement, so the file is complete
    // before the next command reads it.
    void set_state(const Json& s) { std::ofstream(state_dir_ / "state.json") << s.dump(); }
    // Reads one JSON object per line and keeps its argv, in the order of the runs. If the log does
    // not exist, the first getline fails and the result is empty, which is how a test sees that
    // docker was not run.
    std::vector<Argv> calls() const {
        std::vector<Argv> out;
        std::ifstream in(state_dir_ / "calls.jsonl");
        for (std::string line; std::getline(in, line);) {
            out.push_back(Json::parse(line)["argv"].get<std::vector<std::string>>());
        }
        return out;
    }
    // Removing a log that does not exist is not an error, so this may be called before the first
    // docker run.
    void clear_calls() { std::filesystem::remove(state_dir_ / "calls.jsonl"); }
    // The answer as the page receives it: the JSON text, or "!" and the rejection.
    std::string answer(const std::string& name, const Json& args = Json::object()) {
        // The check is an EXPECT because the ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        const CallResult r = h_.call(name, args);
        EXPECT_TRUE(r.found && r.answered) << name;
        // A successful string answer keeps its JSON quotes and escapes, so a newline shows as
        // backslash and n. A rejection is not dumped and keeps real newlines. The expected texts
        // below differ in the same way.
        return r.ok ? r.value.dump() : "!" + r.error;
    }
    std::string file(const std::string& stack) const {
        return (stacks_dir_ / (stack + ".yml")).string();
    }

    CommandHarness h_;
    std::filesystem::path state_dir_, stacks_dir_;
    std::string saved_path_;
};

TEST_F(StackDispatch, EachCommandRunsItsArgvAndAnswers) {
    const std::string api = api_image_ref();
    // The image starts at the old digest, while pull_digests holds the one a pull brings in. The
    // user and password match those in the login row.
    set_state(
        {{"swarm", "active"},
         {"stacks", {"orvanta-api"}},
         {"networks", {"orvanta-default"}},
         {"images", {{api, api + "@sha256:old"}}},
         {"pull_digests", {{api, api + "@sha256:new"}}},
         {"registry_users", {{"kata", "pw"}}},
         {"containers",
          {{{"id", "aaaaaaaaaaaa99"},
            {"image_id", "sha256:feed"},
            {"ps",
             {{"ID", "aaaaaaaaaaaa"}, {"Names", "orvanta-api_orvanta-api.1"}, {"Image", api}}}}}}});
    struct Row {
        std::string command;
        Json args;
        std::string answer;
        std::vector<Argv> argv;
    };
    const std::string name_fmt = "{{.Name}}";
    // Deploying looks for the network first. The seeded state already has it, so the deploy row
    // expects no network creation between this call and the stack deploy.
    const Argv net_ls{"network", "ls", "--filter", "name=orvanta-default", "--format", name_fmt};
    // Order matters, since the rows share one state. The first pull_and_check_image goes from old
    // to new and reports an update; the second, with the same arguments, finds new on both sides
    // and reports none. The login row pins that the password is absent from the arguments. Rows
    // with an empty argv list show that a name is refused before docker starts: orvanta_db and
    // ORVANTA-API fail because stack names must match exactly, in punctuation and case.
    const std::vector<Row> rows{
        {"check_docker_available", {}, "true", {{"version", "--format", "{{.Server.Version}}"}}},
        {"check_swarm_mode", {}, "true", {{"info", "--format", "{{.Swarm.LocalNodeState}}"}}},
        {"docker_registry_login",
         {{"registry", "reg.example"}, {"username", "kata"}, {"password", "pw"}},
         "null",
         {{"login", "--username", "kata", "--password-stdin", "reg.example"}}},
        {"get_docker_stacks",
         {},
         R"([{"Name":"orvanta-api","Namespace":"","Orchestrator":"Swarm","Services":"1"}])",
         {{"stack", "ls", "--format", "{{json .}}"}}},
        {"deploy_stack",
         {{"stackName", "orvanta-db"}},
         R"("Creating service orvanta-db_orvanta-db\n")",
         {net_ls,
          {"stack", "deploy", "-c", file("orvanta-db"), "--with-registry-auth", "orvanta-db"}}},
        {"remove_stack",
         {{"stackName", "orvanta-db"}},
         R"("Removing service orvanta-db_orvanta-db\n")",
         {{"stack", "rm", "orvanta-db"}}},
        {"deploy_stack", {{"stackName", "orvanta_db"}}, "!Ismeretlen stack: orvanta_db", {}},
        {"remove_stack", {{"stackName", "ORVANTA-API"}}, "!Ismeretlen stack: ORVANTA-API", {}},
        {"pull_and_check_image",
         {{"image", api}},
         R"({"digestAfter":")" + api + R"(@sha256:new","digestBefore":")" + api +
             R"(@sha256:old","hasUpdate":true,"image":")" + api + R"("})",
         {{"image", "inspect", "--format", "{{index .RepoDigests 0}}", api},
          {"pull", api},
          {"image", "inspect", "--format", "{{index .RepoDigests 0}}", api}}},
        {"pull_and_check_image",
         {{"image", api}},
         R"({"digestAfter":")" + api + R"(@sha256:new","digestBefore":")" + api +
             R"(@sha256:new","hasUpdate":false,"image":")" + api + R"("})",
         {{"image", "inspect", "--format", "{{index .RepoDigests 0}}", api},
          {"pull", api},
          {"image", "inspect", "--format", "{{index .RepoDigests 0}}", api}}},
        {"redeploy_service",
         {{"image", api}, {"serviceName", "orvanta-api_orvanta-api"}},
         R"({"image":")" + api +
             R"(","output":"orvanta-api_orvanta-api\noverall progress: 1 out of 1 tasks \n1/1: )"
             R"(running   [==================================================>] \nverify: Service )"
             R"(converged \n","service":"orvanta-api_orvanta-api"})",
         {{"service", "update", "--with-registry-auth", "--image", api, "--force",
           "orvanta-api_orvanta-api"}}},
        {"redeploy_service",
         {{"image", api}, {"serviceName", "nope"}},
         "!Ismeretlen szolgáltatás: nope",
         {}},
        {"restart_orvanta_api_service",
         {},
         R"({"image":")" + api +
             R"(","removeOutput":"","removedContainers":[],"service":"orvanta-api_orvanta-api",)"
             R"("updateOutput":"orvanta-api_orvanta-api\noverall progress: 1 out of 1 tasks \n1/1: )"
             R"(running   [==================================================>] \nverify: Service )"
             R"(converged \n"})",
         {{"ps", "-a", "--filter", "label=com.docker.swarm.service.name=orvanta-api_orvanta-api",
           "--format", "{{.ID}}"},
          {"service", "update", "--with-registry-auth", "--image", api, "--force",
           "orvanta-api_orvanta-api"}}},
        {"inspect_container",
         {{"id", "ghost"}},
         "!Error: No such object: ghost\n",
         {{"inspect", "ghost"}}},
    };
    // Clearing the log first limits the comparison to this row's runs, and comparing whole vectors
    // checks their number and order too. The state is not reset between rows.
    for (const auto& row : rows) {
        clear_calls();
        EXPECT_EQ(answer(row.command, row.args), row.answer) << row.command;
        EXPECT_EQ(calls(), row.argv) << row.command;
    }

    // The listing with a container that has no statistics.
    clear_calls();
    const OrderedJson list = h_.call("get_orvanta_containers").value;
    // This has to be an ASSERT, since list[0] below needs an element to exist.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["imageHash"], "sha256:feed");
    EXPECT_EQ(list[0]["imageTag"], "develop");
    EXPECT_EQ(list[0]["pids"], "N/A");
    // Only the number of docker runs is pinned here, not their arguments.
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(StackDispatch, ArgumentErrorsRunNothing) {
    set_state({{"swarm", "active"}});
    const CallResult missing = h_.call("deploy_stack", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "invalid args `stackName` for command `deploy_stack`: command deploy_stack missing "
              "required key stackName");
    // The image is a valid string, so the error has to name serviceName. Only the start of the
    // message is compared, which leaves the wording of the type error open.
    const CallResult number = h_.call("redeploy_service", {{"image", "x"}, {"serviceName", 5}});
    EXPECT_FALSE(number.ok);
    EXPECT_TRUE(
        number.error.starts_with("invalid args `serviceName` for command `redeploy_service`: "));
    // The log was not cleared between the two calls, so one check covers both.
    EXPECT_TRUE(calls().empty());
}

TEST_F(StackDispatch, NetworkRebuildAndItsFailureText) {
    // Only orvanta-replication is running, so it alone is removed, yet all three stacks are
    // deployed afterwards, with orvanta-db first. The volume already exists, hence volumeCreated
    // is false.
    set_state({{"swarm", "active"},
               {"stacks", {"orvanta-replication"}},
               {"networks", {"orvanta-default"}},
               {"volumes", {"orvanta-db_orvanta-db"}}});
    EXPECT_EQ(answer("reconfigure_orvanta_network"),
              R"({"deployedStacks":["orvanta-db","orvanta-api","orvanta-replication"],)"
              R"("networkRemoved":true,"removedStacks":["orvanta-replication"],)"
              R"("volume":"orvanta-db_orvanta-db","volumeCreated":false})");
    // This replaces the earlier state, so the stacks, network and volume seeded above are gone.
    // The fault lists only the leading arguments of the orvanta-db deploy and makes it exit with
    // 1. Its stderr text must reach the page unchanged, final newline included.
    set_state({{"swarm", "active"},
               {"faults",
                {{{"args", {"stack", "deploy", "-c", file("orvanta-db")}},
                  {"exit", 1},
                  {"stderr", "image could not be accessed on a registry\n"}}}}});
    EXPECT_EQ(answer("reconfigure_orvanta_network"),
              "!image could not be accessed on a registry\n");
}

}  // namespace
}  // namespace orv::stacks
