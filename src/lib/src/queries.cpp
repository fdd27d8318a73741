/*
 * Answers questions about the machine: whether an address may be opened, which IPv4 addresses it
 * has and which serial ports exist. Addresses from every source here pass through add_ip_candidate
 * on their way into a list, which filters them and keeps the first of any duplicates. local_ips
 * joins the routed address with the interface addresses and tolerates failure of either source,
 * while primary_local_ip and serial_port_names report failure by throwing CommandError.
 */
#include "orv/lib/queries.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libserialport.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orv/lib/utf8.hpp"

namespace orv::lib {
namespace {

// Error 101 on Linux, for example, reads "Network is unreachable (os error 101)".
std::string os_error_text(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Owns one descriptor, so each throw in primary_local_ip still closes it. Copying is deleted
// because two owners would close the same number twice; a negative value from a failed socket call
// is held but not closed.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool is_openable_url(std::string_view url) {
    // The opener would see the address only up to a NUL: one with a NUL is no address.
    if (url.find('\0') != std::string_view::npos) {
        return false;
    }
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    // Schemes are compared in lower case, so "HTTPS:" counts as https. The lambda takes unsigned
    // char because tolower is undefined for negative values.
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "http" || scheme == "https") {
        // A web address needs a host to go to.
        return url.substr(colon + 1).rfind("//", 0) == 0 && url.size() > colon + 3;
    }
    return scheme == "mailto" || scheme == "tel";
}

OrderedJson open_url(platform::DesktopHost& host, const std::string& url) {
    if (!is_openable_url(url)) {
        return nullptr;
    }
    // A failing opener gives the same null as a refused address, but nothing is printed.
    try {
        host.open_external(url);
    } catch (...) {
        return nullptr;
    }
    std::fputs((url + "\n").c_str(), stdout);
    // Standard output is usually block-buffered when it is a pipe, so without the flush a reader
    // would see the line late.
    std::fflush(stdout);
    return nullptr;
}

bool is_dotted_ipv4(std::string_view text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        std::size_t len = i - start;
        // "0" passes but "01" does not. The limit of three digits also keeps value at 999 or less,
        // so it cannot overflow.
        if (len == 0 || len > 3 || (len > 1 && text[start] == '0')) return false;
        int value = 0;
        for (std::size_t k = start; k < i; ++k) value = value * 10 + (text[k] - '0');
        if (value > 255) return false;
        ++parts;
        if (i == text.size()) break;
        // "1.2.3.4.5" stops here with four parts read and text left over; "1.2.3." gets past and
        // fails on the empty fourth number.
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
    return parts == 4;
}

void add_ip_candidate(std::vector<std::string>& list, std::string_view candidate) {
    if (!is_dotted_ipv4(candidate)) return;
    if (candidate.rfind("127.", 0) == 0 || candidate == "0.0.0.0" ||
        candidate.rfind("169.254.", 0) == 0) {
        return;
    }
    if (std::find(list.begin(), list.end(), candidate) != list.end()) return;
    list.emplace_back(candidate);
}

void collect_ips_from_text(std::vector<std::string>& list, std::string_view output) {
    std::string text = utf8_lossy(output);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
            add_ip_candidate(list, std::string_view(text).substr(start, i - start));
            start = i + 1;
        }
    }
}

std::string primary_local_ip(const std::string& probe) {
    Socket sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) {
        throw CommandError("Failed to bind UDP socket: " + os_error_text(errno));
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        throw CommandError("Failed to bind UDP socket: " + os_error_text(errno));
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    // Only a numeric address is accepted, no host name. Malformed text does not set errno, hence
    // the fixed wording.
    if (::inet_pton(AF_INET, probe.c_str(), &target.sin_addr) != 1) {
        throw CommandError("Failed to detect local IP: invalid probe address");
    }
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        throw CommandError("Failed to detect local IP: " + os_error_text(errno));
    }
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        throw CommandError("Failed to read local IP: " + os_error_text(errno));
    }
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf);
    return buf;
}

std::vector<std::string> interface_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // Failure looks the same as having no interfaces: an empty list.
    if (::getifaddrs(&list) != 0) {
        return out;
    }
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // ifa_addr can be null for an interface without an address, so that test must come before
        // the family is read.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            (it->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        char buf[INET_ADDRSTRLEN] = {};
        auto* sin = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
        ::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
        out.emplace_back(buf);
    }
    ::freeifaddrs(list);
    return out;
}

std::vector<std::string> local_ips(const std::string& probe) {
    std::vector<std::string> list;
    // Without a usable route the probe throws; the interface addresses alone then make up the
    // answer.
    try {
        add_ip_candidate(list, primary_local_ip(probe));
    } catch (const CommandError&) {
    }
    // The primary address usually turns up again here and is dropped as a duplicate, which keeps
    // it in first place.
    for (const auto& addr : interface_ipv4_addresses()) {
        add_ip_candidate(list, addr);
    }
    return list;
}

std::vector<std::string> serial_port_names() {
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        throw CommandError("No ports found");
    }
    std::vector<std::string> names;
    for (sp_port** p = ports; *p != nullptr; ++p) {
        if (const char* name = sp_get_port_name(*p)) {
            names.emplace_back(name);
        }
    }
    // The names were copied into strings above; the pointers from sp_get_port_name belong to the
    // ports and end with this call.
    sp_free_port_list(ports);
    return names;
}

}  // namespace orv::lib
