#pragma once

// A temporary engine for one test: the docker stand-in first on PATH with its state folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orv/stacks/commands.hpp"

namespace orv::stacks::testing {

class DockerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orv-stacks-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        root_ = mkdtemp(tmpl);
        state_dir_ = root_ / "engine";
        std::filesystem::create_directories(state_dir_);
        setenv("ORV_DOCKER_STANDIN_STATE", state_dir_.c_str(), 1);
        const char* old = std::getenv("PATH");
        // getenv answers null for an unset variable, and a std::string must not be built from
        // null.
        saved_path_ = old ? old : "";
        const std::string path = std::string(ORV_DOCKER_STANDIN_DIR) + ":" + saved_path_;
        setenv("PATH", path.c_str(), 1);
        options_ = default_options();
        options_.candidates = {"docker"};
        options_.quick_limit = std::chrono::seconds(20);
        options_.slow_limit = std::chrono::seconds(20);
        // The callback holds this, so a copy of options_ must not be used after the fixture is
        // gone.
        options_.sleep = [this](std::chrono::milliseconds) { ++sleeps_; };
        paths_.resource_dir = root_ / "resources";
        std::filesystem::create_directories(paths_.resource_dir / "stacks");
        for (const auto& name : known_stacks()) {
            write_file(paths_.resource_dir / "stacks" / (name + ".yml"),
                       "version: \"3.8\"\nnetworks:\n  orvanta-default:\n    external: true\n");
        }
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(root_, ec);
    }

    static void write_file(const std::filesystem::path& p, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next step reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    void set_state(const Json& state) { write_file(state_dir_ / "state.json", state.dump()); }
    Json state() const {
        std::ifstream in(state_dir_ / "state.json");
        // Before a state file exists the answer is an empty object, not a parse error.
        return in ? Json::parse(in) : Json::object();
    }
    // Every call's argv, in order.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(state_dir_ / "calls.jsonl");
        for (std::string line; std::getline(in, line);) {
            out.push_back(Json::parse(line)["argv"].get<std::vector<std::string>>());
        }
        return out;
    }
    // Keeps each whole record, where calls() reduces it to argv.
    std::vector<Json> call_records() const {
        std::vector<Json> out;
        std::ifstream in(state_dir_ / "calls.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // Runs body and answers its rejection text ("" when it did not throw).
    template <typename F>
    static std::string rejection(F&& body) {
        // Other exception types pass through and fail the test in gtest.
        try {
            body();
        } catch (const CommandError& e) {
            return e.what();
        }
        return {};
    }

    std::filesystem::path root_;
    std::filesystem::path state_dir_;
    std::string saved_path_;
    DockerOptions options_;
    platform::AppPaths paths_;
    int sleeps_ = 0;
};

}  // namespace orv::stacks::testing
