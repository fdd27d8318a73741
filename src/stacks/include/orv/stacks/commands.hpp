#pragma once

// The local server stacks: every operation is one or more runs of the container engine's
// command-line tool. The command bodies take the page's decoded arguments and answer the JSON
// value the page receives, or throw orv::CommandError with the exact rejection text.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/command_error.hpp"
#include "orv/platform/paths.hpp"

namespace orv::stacks {

using namespace std::chrono_literals;

// The maker's registry host: the build setting that the web build reads as well.
const std::string& default_registry_host();
// The variable through which the stack files name the registry host; the deployment sets it.
inline constexpr const char* kRegistryHostVariable = "ORV_CONTAINER_REGISTRY_HOST";

// How the tool is found and how long it may take. Commands take a copy of default_options()
// unless a test hands its own.
struct DockerOptions {
    // The registry of every image of ours: the local API image and, through the stack files,
    // the images that the stacks deploy.
    std::string registry_host = default_registry_host();
    // Tried in order; a bare name is looked up on PATH.
    std::vector<std::filesystem::path> candidates;
    // Runs the engine answers at once: queries, listings, statistics, login, removals.
    std::chrono::milliseconds quick_limit = 30s;
    // Runs that may download images or wait for services to converge: pull, stack deploy,
    // service update.
    std::chrono::milliseconds slow_limit = 30min;
    // What one run's standard output and standard error each hold at most. The tool's answers
    // are far smaller; a run that goes on printing is read to its end without holding it all.
    std::size_t output_keep = 8 * 1024 * 1024;
    // The network rebuild's waits: attempts and the pause between two of them.
    int rebuild_attempts = 60;
    std::chrono::milliseconds rebuild_pause = 1s;
    // The cloud database reachability check before the replication stack is deployed.
    std::chrono::milliseconds cloud_db_connect_limit = 5s;
    // Sleeps of the rebuild waits; empty means a real sleep.
    std::function<void(std::chrono::milliseconds)> sleep;
};

DockerOptions default_options();

// Which limit a run gets.
enum class RunKind { quick, slow };

// The one runner of the tool: the standard output on success, else CommandError with
// "docker not found", the tool's standard error (exit code not 0), "UTF-8 error: ..." or the
// time-out text.
std::string run_docker(const std::vector<std::string>& args, RunKind kind,
                       const DockerOptions& options = default_options(),
                       const std::map<std::string, std::string>& env = {});

// Output readers.
std::vector<Json> parse_json_lines(std::string_view text);
std::vector<std::string> trimmed_lines(std::string_view text);

// The three stacks that may be deployed or removed, in this order.
const std::vector<std::string>& known_stacks();
bool is_known_stack(std::string_view name);
// The swarm services of those stacks: the stack name, "_" and the stack name again.
bool is_known_service(std::string_view name);

// The local API image and service.
std::string api_image_ref(const DockerOptions& options = default_options());
inline constexpr const char* kApiServiceName = "orvanta-api_orvanta-api";

// Image reference split into name and tag ("latest" when there is none).
std::pair<std::string, std::string> split_image_ref(std::string_view ref);
bool is_product_container(const Json& line);

// Replication stack file helpers.
std::optional<std::string> find_cloud_db_url(std::string_view file_text);
struct DbAddress {
    std::string host;
    std::uint16_t port = 5432;
    bool operator==(const DbAddress&) const = default;
};
std::optional<DbAddress> parse_postgres_url(std::string_view url);

// Network helpers and the one deployment every caller uses.
bool default_network_exists(const DockerOptions& options = default_options());
void ensure_default_network(const DockerOptions& options = default_options());
std::string deploy_known_stack(const orv::platform::AppPaths& paths, const std::string& name,
                               const DockerOptions& options = default_options());
std::vector<std::string> list_stack_names(const DockerOptions& options = default_options());
std::string image_digest(const std::string& image,
                         const DockerOptions& options = default_options());

// Desktop command bodies (argument keys of the page in parentheses).
OrderedJson check_docker_available(const DockerOptions& options = default_options());
OrderedJson get_orvanta_containers(const DockerOptions& options = default_options());
OrderedJson check_swarm_mode(const DockerOptions& options = default_options());
OrderedJson enable_swarm_mode(const DockerOptions& options = default_options());
// (`registry`, `username`, `password`); answers null.
OrderedJson docker_registry_login(const std::string& registry, const std::string& username,
                                  const std::string& password,
                                  const DockerOptions& options = default_options());
OrderedJson get_docker_stacks(const DockerOptions& options = default_options());
// (`id`)
OrderedJson inspect_container(const std::string& id,
                              const DockerOptions& options = default_options());
// (`stackName`; `app` injected)
OrderedJson deploy_stack(const orv::platform::AppPaths& paths, const std::string& stack_name,
                         const DockerOptions& options = default_options());
// (`stackName`)
OrderedJson remove_stack(const std::string& stack_name,
                         const DockerOptions& options = default_options());
// (`app` injected)
OrderedJson reconfigure_orvanta_network(const orv::platform::AppPaths& paths,
                                        const DockerOptions& options = default_options());
OrderedJson pull_orvanta_api_image(const DockerOptions& options = default_options());
OrderedJson restart_orvanta_api_service(const DockerOptions& options = default_options());
OrderedJson refresh_orvanta_api_service(const DockerOptions& options = default_options());
// (`image`)
OrderedJson pull_and_check_image(const std::string& image,
                                 const DockerOptions& options = default_options());
// (`image`, `serviceName`)
OrderedJson redeploy_service(const std::string& image, const std::string& service_name,
                             const DockerOptions& options = default_options());

}  // namespace orv::stacks
