#include "orv/stacks/commands.hpp"

namespace orv::stacks {
namespace {
[[noreturn]] void unavailable() { throw CommandError("not available"); }
}  // namespace

DockerOptions default_options() { return {}; }
std::string run_docker(const std::vector<std::string>&, RunKind, const DockerOptions&) {
    unavailable();
}
std::vector<Json> parse_json_lines(std::string_view) { return {}; }
std::vector<std::string> trimmed_lines(std::string_view) { return {}; }
const std::vector<std::string>& known_stacks() {
    static const std::vector<std::string> names{"orvanta-api", "orvanta-db", "orvanta-replication"};
    return names;
}
bool is_known_stack(std::string_view) { return false; }
const std::string& registry_host() {
    static const std::string host;
    return host;
}
std::string api_image_ref() { return {}; }
std::pair<std::string, std::string> split_image_ref(std::string_view) { return {}; }
bool is_product_container(const Json&) { return false; }
std::optional<std::string> find_cloud_db_url(std::string_view) { return std::nullopt; }
std::optional<DbAddress> parse_postgres_url(std::string_view) { return std::nullopt; }
bool default_network_exists(const DockerOptions&) { unavailable(); }
void ensure_default_network(const DockerOptions&) { unavailable(); }
std::string deploy_known_stack(const orv::platform::AppPaths&, const std::string&,
                               const DockerOptions&) {
    unavailable();
}
std::vector<std::string> list_stack_names(const DockerOptions&) { unavailable(); }
std::string image_digest(const std::string&, const DockerOptions&) { return {}; }
OrderedJson check_docker_available(const DockerOptions&) { unavailable(); }
OrderedJson get_orvanta_containers(const DockerOptions&) { unavailable(); }
OrderedJson check_swarm_mode(const DockerOptions&) { unavailable(); }
OrderedJson enable_swarm_mode(const DockerOptions&) { unavailable(); }
OrderedJson docker_registry_login(const std::string&, const std::string&, const std::string&,
                                  const DockerOptions&) {
    unavailable();
}
OrderedJson get_docker_stacks(const DockerOptions&) { unavailable(); }
OrderedJson inspect_container(const std::string&, const DockerOptions&) { unavailable(); }
OrderedJson deploy_stack(const orv::platform::AppPaths&, const std::string&, const DockerOptions&) {
    unavailable();
}
OrderedJson remove_stack(const std::string&, const DockerOptions&) { unavailable(); }
OrderedJson reconfigure_orvanta_network(const orv::platform::AppPaths&, const DockerOptions&) {
    unavailable();
}
OrderedJson pull_orvanta_api_image(const DockerOptions&) { unavailable(); }
OrderedJson restart_orvanta_api_service(const DockerOptions&) { unavailable(); }
OrderedJson refresh_orvanta_api_service(const DockerOptions&) { unavailable(); }
OrderedJson pull_and_check_image(const std::string&, const DockerOptions&) { unavailable(); }
OrderedJson redeploy_service(const std::string&, const std::string&, const DockerOptions&) {
    unavailable();
}

}  // namespace orv::stacks
