/*
 * Looks up a newer version at the update service and installs it. check() fills in the endpoint
 * address, fetches a JSON description, has it validated by parse() and keeps it in pending_ only
 * when compare_versions() ranks it above the current version. download_and_install() works from a
 * copy of pending_, so a successful check must come first; it downloads the package, verifies its
 * signature, writes it out, runs it and then clears pending_. The mutex mu_ guards pending_ alone,
 * while installing_ is held for a whole installation.
 */
#include "orv/platform/updater.hpp"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <vector>

#include "orv/platform/http_client.hpp"
#include "orv/platform/minisign.hpp"
#include "orv/platform/process.hpp"

namespace orv::platform {

namespace {

// The search goes on after the inserted text, so a replacement that contains the placeholder is
// not expanded again. `what` must not be empty, since an empty search matches at each position and
// the loop would not end.
void replace_all(std::string& s, const std::string& what, const std::string& with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size())) {
        s.replace(pos, what.size(), with);
    }
}

// Gives four numbers and hands the pre-release text back through `pre`, which stays as the caller
// passed it when there is none. For example "v1.2-rc.1+b5" loses the "v", then "+b5", then yields
// pre "rc.1" and the numbers 1, 2, 0, 0.
std::vector<long> version_numbers(const std::string& v, std::string& pre) {
    std::vector<long> parts;
    std::string core = v;
    if (!core.empty() && core.front() == 'v') {
        core.erase(core.begin());
    }
    // The updater's own form: numbers, then a pre-release and build metadata made of dotted
    // identifiers of letters, digits and hyphens, nothing else (the text names a file).
    const auto identifiers_ok = [](const std::string& text) {
        // A dot at either end or two in a row would mean an empty identifier.
        if (text.empty() || text.front() == '.' || text.back() == '.' ||
            text.find("..") != std::string::npos) {
            return false;
        }
        return std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return std::isalnum(c) != 0 || c == '-' || c == '.';
        });
    };
    // Build metadata is cut off before the search for a dash because it may hold hyphens itself:
    // in "1.0+a-b" the dash does not begin a pre-release. It is checked and then dropped, so it
    // has no part in comparisons.
    if (const auto plus = core.find('+'); plus != std::string::npos) {
        if (!identifiers_ok(core.substr(plus + 1))) {
            throw UpdateError("invalid version: " + v);
        }
        core.resize(plus);
    }
    if (const auto dash = core.find('-'); dash != std::string::npos) {
        pre = core.substr(dash + 1);
        core.resize(dash);
        if (!identifiers_ok(pre)) {
            throw UpdateError("invalid version: " + v);
        }
    }
    std::size_t start = 0;
    while (true) {
        const auto dot = core.find('.', start);
        const std::string part =
            core.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // At most nine digits keeps the value at 999999999 or below, which fits even a 32-bit
        // long, so std::stol cannot overflow. The empty test refuses "1..2", "1." and an empty
        // version.
        if (part.empty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            throw UpdateError("invalid version: " + v);
        }
        parts.push_back(std::stol(part));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() > 4) {
        throw UpdateError("invalid version: " + v);
    }
    parts.resize(4, 0);
    return parts;
}

// A missing key, a value that is not a string and an empty string are refused alike. The
// contains() test has to come first, because reading an absent key of a const object is not
// allowed.
std::string required_text(const nlohmann::json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty()) {
        throw UpdateError(std::string("the update description has no valid `") + key + "`");
    }
    return j[key].get<std::string>();
}

}  // namespace

UpdateDescription UpdateDescription::parse(const std::string& json_text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json_text);
    } catch (const std::exception&) {
        throw UpdateError("the update description is not valid JSON");
    }
    if (!j.is_object()) {
        throw UpdateError("the update description is not a JSON object");
    }
    UpdateDescription d;
    d.version = required_text(j, "version");
    d.url = required_text(j, "url");
    d.signature = required_text(j, "signature");
    // The notes and the date are optional: when absent or of another type they stay empty instead
    // of failing the whole description.
    if (j.contains("notes") && j["notes"].is_string()) {
        d.notes = j["notes"].get<std::string>();
    }
    if (j.contains("pub_date") && j["pub_date"].is_string()) {
        d.pub_date = j["pub_date"].get<std::string>();
    }
    // The comparison is case-sensitive, so the scheme has to be written in lower case.
    if (!d.url.starts_with("https://") && !d.url.starts_with("http://")) {
        throw UpdateError("the update package address is not http or https");
    }
    // Called only for its exception: a malformed version is refused here, before
    // download_and_install() builds a file name from it.
    std::string pre;
    (void)version_numbers(d.version, pre);
    return d;
}

// The notes leave under the key "body" and the date under "date"; the address and the signature
// are left out.
nlohmann::json UpdateDescription::to_json() const {
    return {{"version", version}, {"body", notes}, {"date", pub_date}};
}

// Returns -1, 0 or 1. The numbers decide first, from left to right, and the pre-release only when
// they are equal: 1.2.0-rc1 is below 1.2.0, which is below 1.2.1-rc1. Throws UpdateError when
// either text is malformed.
int compare_versions(const std::string& a, const std::string& b) {
    std::string pa;
    std::string pb;
    const auto na = version_numbers(a, pa);
    const auto nb = version_numbers(b, pb);
    if (na != nb) {
        return na < nb ? -1 : 1;
    }
    if (pa == pb) {
        return 0;
    }
    if (pa.empty() || pb.empty()) {
        return pa.empty() ? 1 : -1;  // a release is newer than its pre-releases
    }
    return pa < pb ? -1 : 1;
}

std::string Updater::endpoint() const {
    std::string url = settings_.endpoint_template;
    replace_all(url, "{{target}}", settings_.target);
    replace_all(url, "{{arch}}", settings_.arch);
    replace_all(url, "{{current_version}}", settings_.current_version);
    return url;
}

// Status 200 carries a description and 204 means there is no update; other answers throw. An
// exception leaves pending_ as the previous check set it.
std::optional<UpdateDescription> Updater::check() {
    HttpGetOptions o;
    o.timeout = settings_.http_timeout;
    o.max_body = 1024 * 1024;
    HttpResponse r;
    try {
        r = http_get(endpoint(), o);
    } catch (const HttpError& e) {
        throw UpdateError(std::string("update check failed: ") + e.what());
    }
    std::optional<UpdateDescription> found;
    if (r.status == 200) {
        auto d = UpdateDescription::parse(r.body);
        // Strictly greater: an offer of the running version or an older one counts as no update.
        if (compare_versions(d.version, settings_.current_version) > 0) {
            found = std::move(d);
        }
    } else if (r.status != 204) {
        throw UpdateError("update check failed: the update service answered " +
                          std::to_string(r.status));
    }
    // The lock is taken only after the request, so a slow server does not hold up other users of
    // pending_. Storing an empty result also withdraws an update that an earlier check had found.
    std::lock_guard lock(mu_);
    pending_ = found;
    return found;
}

// A failure at any step throws before pending_ is cleared, so the installation can be tried again
// without another check.
void Updater::download_and_install(const UpdateProgress& progress) {
    // One installation at a time: a second call while one runs is told so and touches nothing.
    std::unique_lock busy(installing_, std::try_to_lock);
    if (!busy.owns_lock()) {
        throw UpdateError("an update is already being downloaded and installed");
    }
    // Working on a copy lets mu_ go before the long download, and a check() that runs meanwhile
    // cannot change the address or signature in use.
    std::optional<UpdateDescription> d;
    {
        std::lock_guard lock(mu_);
        d = pending_;
    }
    if (!d) {
        throw UpdateError("no update to install: check for an update first");
    }
    // Tested before the download, since without a key the package would have to be refused
    // afterwards anyway.
    if (settings_.public_key.empty()) {
        throw UpdateError("no update public key is configured; the update cannot be verified");
    }
    HttpGetOptions o;
    o.timeout = settings_.http_timeout;
    // The length is optional; when it is not known the page receives contentLength as null.
    o.on_start = [&](std::optional<std::uint64_t> len) {
        if (progress) {
            progress({{"event", "Started"},
                      {"data",
                       {{"contentLength", len ? nlohmann::json(*len) : nlohmann::json(nullptr)}}}});
        }
    };
    o.on_chunk = [&](std::size_t n) {
        if (progress) {
            progress({{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
        }
    };
    HttpResponse r;
    try {
        r = http_get(d->url, o);
    } catch (const HttpError& e) {
        throw UpdateError(std::string("update download failed: ") + e.what());
    }
    if (r.status != 200) {
        throw UpdateError("update download failed: the server answered " +
                          std::to_string(r.status));
    }
    // "Finished" marks the end of the download only. Verification and installation follow, so an
    // exception can still come after this event.
    if (progress) {
        progress({{"event", "Finished"}});
    }
    // The signature is checked over the bytes in memory, the same ones that are written below.
    try {
        verify_minisign(settings_.public_key, d->signature, r.body);
    } catch (const SignatureError& e) {
        throw UpdateError(std::string("the update package was refused: ") + e.what());
    }

    // Only a verified package is written out and run.
    std::error_code ec;
    // The error code is not examined here: if the folder is missing, opening the file below fails
    // and is reported there.
    std::filesystem::create_directories(settings_.work_dir, ec);
    const auto pkg = settings_.work_dir / ("orvanta-update-" + d->version + ".run");
    // The package is written under a ".part" name and renamed when complete, so the final name
    // does not stand for a half-written file.
    const auto tmp = pkg.string() + ".part";
    {
        // The enclosing block closes the stream before the file is run; Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
        // Flushing pushes buffered bytes out now, so that a full disk shows in the stream state
        // tested next.
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            throw UpdateError("the update package could not be saved");
        }
    }
    ::chmod(tmp.c_str(), 0700);
    std::filesystem::rename(tmp, pkg, ec);
    if (ec) {
        throw UpdateError("the update package could not be saved: " + ec.message());
    }
    ProcessSpec spec;
    spec.program = pkg;
    spec.args = {"--passive"};
    RunResult result;
    try {
        result = run(spec, settings_.install_timeout);
    } catch (const std::exception& e) {
        throw UpdateError(std::string("the installer could not be started: ") + e.what());
    }
    // Removed before the result is judged, so a run that timed out or failed does not leave the
    // package behind either.
    std::filesystem::remove(pkg, ec);
    if (result.timed_out) {
        throw UpdateError("the installer did not finish in time");
    }
    if (!result.status.success()) {
        throw UpdateError("the installer failed with exit code " +
                          std::to_string(result.status.code));
    }
    // Reached only after the installer succeeded. A further call then throws until check() finds
    // an update again.
    std::lock_guard lock(mu_);
    pending_.reset();
}

}  // namespace orv::platform
