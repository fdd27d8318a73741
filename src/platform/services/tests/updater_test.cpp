/*
 * Runs the updater against a local update server and an installer that leaves a record file when
 * it is run, then covers signature checking and version order on their own. A typical test puts
 * canned answers on the server, calls check to fetch the description and then
 * download_and_install, which works on the update that check kept. Success is read from the
 * content of the record file, refusal from its absence together with the error text. The signing
 * keys are made anew for each fixture test, so no fixed key is needed.
 */
#include "orv/platform/updater.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "orv/platform/minisign.hpp"
#include "orv/standins/minisign_keys.hpp"
#include "orv/standins/update_server.hpp"

namespace fs = std::filesystem;
using namespace orv::platform;
using orv::standins::CannedResponse;
using orv::standins::UpdateServer;

namespace {

using orv::standins::MinisignKeys;
using orv::standins::read_whole_file;

// Gives each test its own folder, key pair and server. GoogleTest builds a new fixture object for
// each test, so answers set on the server do not carry over from one test to the next, only
// between the steps of one test.
class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name is added to the process id because the tests of one process would
        // otherwise share a folder, and with it an old record file.
        tmp_ = fs::temp_directory_path() /
               ("orv-upd-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(tmp_);
        key_ = std::make_unique<MinisignKeys>(tmp_, "good");
        // Only the path is set here; the file must not exist until an installer has run. The path
        // goes into the environment, which a started installer inherits.
        record_ = tmp_ / "installer-ran";
        ::setenv("ORV_STANDIN_INSTALLER_RECORD", record_.c_str(), 1);
        // The installer's bytes serve as the package, so what is signed, served and run is the
        // same content.
        package_ = read_whole_file(ORV_STANDIN_INSTALLER);
    }
    void TearDown() override { fs::remove_all(tmp_); }

    UpdaterSettings settings() {
        UpdaterSettings s;
        // Filled in with the values below, this template must give kPath. A change to the version,
        // target or arch here needs the same change there, or the canned answers are not found.
        s.endpoint_template =
            server_.base_url() + "/update/orvanta/desktop/{{target}}-{{arch}}/{{current_version}}";
        s.public_key = key_->public_key_b64();
        s.current_version = "26.9.9";
        s.target = "linux";
        s.arch = "x86_64";
        s.work_dir = tmp_ / "updates";
        s.http_timeout = std::chrono::milliseconds(5000);
        return s;
    }
    // Publishes an update description at kPath. The package itself is not served by this; a test
    // sets "/pkg" separately. The signature is passed in as it is, so that a test can offer a
    // wrong one.
    void offer(const std::string& version, const std::string& signature,
               const std::string& url_path = "/pkg") {
        nlohmann::json d = {{"version", version},
                            {"notes", "Új funkciók"},
                            {"pub_date", "2026-12-01T10:00:00Z"},
                            {"url", server_.base_url() + url_path},
                            {"signature", signature}};
        server_.set(kPath, CannedResponse{200, "application/json", d.dump(), std::nullopt});
    }

    static constexpr const char* kPath = "/update/orvanta/desktop/linux-x86_64/26.9.9";
    fs::path tmp_;
    fs::path record_;
    std::string package_;
    std::unique_ptr<MinisignKeys> key_;
    UpdateServer server_;
};

TEST_F(UpdaterTest, NoUpdateAnswers) {
    Updater u(settings());
    server_.set(kPath, CannedResponse{204, "text/plain", "", std::nullopt});
    EXPECT_FALSE(u.check());
    // The signature "x" could not verify, yet check reports no update instead of an error: the
    // version is not newer, so there is nothing to install.
    offer("26.9.9", "x");
    EXPECT_FALSE(u.check());  // the same version is not an update
    offer("26.9.8", "x");
    EXPECT_FALSE(u.check());
    // Shows that the placeholders of the endpoint were filled in as expected.
    EXPECT_EQ(server_.requested_paths().front(), kPath);
    EXPECT_THROW(u.download_and_install({}), UpdateError);  // nothing checked out to install
}

TEST_F(UpdaterTest, SignedPackageIsInstalledWithProgress) {
    Updater u(settings());
    server_.set("/pkg", CannedResponse{200, "application/octet-stream", package_, std::nullopt});
    // Signs exactly the bytes that "/pkg" serves.
    offer("26.10.0", key_->sign(package_));
    auto found = u.check();
    // ASSERT ends the test here, because the next lines read the optional's value.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "26.10.0");
    EXPECT_EQ(found->notes, "Új funkciók");
    std::vector<nlohmann::json> events;
    u.download_and_install([&](const nlohmann::json& e) { events.push_back(e); });
    EXPECT_EQ(read_whole_file(record_), "installed --passive\n");
    // At least Started, one Progress and Finished.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"},
                                              {"data", {{"contentLength", package_.size()}}}}));
    EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
    // How the bytes are divided into chunks depends on how they arrive, so only their sum is
    // compared with the package size.
    std::size_t total = 0;
    for (const auto& e : events) {
        if (e["event"] == "Progress") {
            total += e["data"]["chunkLength"].get<std::size_t>();
        }
    }
    EXPECT_EQ(total, package_.size());
}

// Calls that come while an update is being installed are told so and touch nothing; the one
// that runs installs its package once.
TEST_F(UpdaterTest, OneInstallationAtATime) {
    Updater u(settings());
    server_.set("/pkg", CannedResponse{200, "application/octet-stream", package_, std::nullopt});
    offer("26.10.0", key_->sign(package_));
    ASSERT_TRUE(u.check());
    std::vector<std::string> others;
    std::mutex others_mu;
    // The callback is called for several events; the flag lets only the first one start the extra
    // calls.
    bool asked = false;
    // The outer call is still running while its callback runs, so the two threads are certain to
    // meet an installation in progress.
    u.download_and_install([&](const nlohmann::json&) {
        if (asked) {
            return;
        }
        asked = true;
        // The first download is under way: two more calls come now.
        std::vector<std::thread> callers;
        for (int i = 0; i < 2; ++i) {
            callers.emplace_back([&] {
                try {
                    // An extra call that got through would add "installed" and fail the comparison
                    // below.
                    u.download_and_install({});
                    std::lock_guard lock(others_mu);
                    others.emplace_back("installed");
                } catch (const UpdateError& e) {
                    std::lock_guard lock(others_mu);
                    others.emplace_back(e.what());
                }
            });
        }
        for (auto& t : callers) {
            // Joining inside the callback holds the outer call until both threads have their
            // answer. If an extra call waited for the outer one instead of failing at once, the
            // test would hang here.
            t.join();
        }
    });
    EXPECT_EQ(others,
              (std::vector<std::string>(2, "an update is already being downloaded and installed")));
    EXPECT_EQ(read_whole_file(record_), "installed --passive\n");
}

TEST_F(UpdaterTest, RefusalsRunNothing) {
    // A second key pair under another name in the same folder. Its signatures are well formed but
    // carry a different key id.
    MinisignKeys other(tmp_, "other");
    // Each row sets up the server and names a part of the expected message, so that a refusal for
    // some other reason does not pass. The three texts about signatures are those thrown by
    // verify_minisign.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message_part;
    } cases[] = {
        {"bad signature",
         [&] {
             // The signature covers package_ alone, while the served bytes have a tail added.
             server_.set("/pkg", CannedResponse{200, "application/octet-stream",
                                                package_ + "tampered", std::nullopt});
             offer("26.10.0", key_->sign(package_));
         },
         "does not match"},
        {"wrong key",
         [&] {
             server_.set("/pkg",
                         CannedResponse{200, "application/octet-stream", package_, std::nullopt});
             offer("26.10.0", other.sign(package_));
         },
         "another key"},
        {"truncated download",
         [&] {
             // The last value is half of the package size, so the body stops before the announced
             // length.
             server_.set("/pkg", CannedResponse{200, "application/octet-stream", package_,
                                                package_.size() / 2});
             offer("26.10.0", key_->sign(package_));
         },
         "ended before"},
        {"garbage signature",
         [&] {
             server_.set("/pkg",
                         CannedResponse{200, "application/octet-stream", package_, std::nullopt});
             offer("26.10.0", "bm90IGEgc2lnbmF0dXJl");
         },
         "not a minisign signature"},
        {"missing package", [&] { offer("26.10.0", key_->sign(package_), "/nothing-here"); },
         "404"},
    };
    // The server is shared by the rows and "/pkg" stays set from the row before. The last row
    // therefore points to a path that was never set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Updater u(settings());
        c.arrange();
        // The description itself has to be accepted in each row; the refusal belongs to the
        // download and install step.
        ASSERT_TRUE(u.check());
        try {
            u.download_and_install({});
            ADD_FAILURE() << "installed";
        } catch (const UpdateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        // Checked after each row, so a failure shows the name of the row that ran the installer.
        EXPECT_FALSE(fs::exists(record_));
    }
}

TEST_F(UpdaterTest, MalformedDescriptionsAreRefused) {
    Updater u(settings());
    for (const std::string& body :
         {std::string("{"), std::string("[]"), std::string(R"({"version":"26.10.0"})"),
          std::string(R"({"version":"x.y","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0","url":"file:///etc/passwd","signature":"s"})"),
          // The version names the package file: only the updater's own form is taken.
          std::string(R"({"version":"27.0.0-../../../x","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0+a/b","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0-rc 1","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0-","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0-rc..1","url":"http://a/p","signature":"s"})"),
          std::string(R"({"version":"27.0.0-rc\u0000x","url":"http://a/p","signature":"s"})")}) {
        server_.set(kPath, CannedResponse{200, "application/json", body, std::nullopt});
        EXPECT_THROW(u.check(), UpdateError) << body;
    }
    // A server error must be reported, unlike the 204 that means no update.
    server_.set(kPath, CannedResponse{500, "text/plain", "down", std::nullopt});
    EXPECT_THROW(u.check(), UpdateError);
}

TEST(Minisign, LegacyAndPrehashedSignaturesVerify) {
    const fs::path dir = fs::temp_directory_path() / ("orv-ms-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    MinisignKeys k(dir, "k");
    // Both kinds of signature go through the same three checks.
    for (bool legacy : {false, true}) {
        const std::string sig = k.sign("payload bytes", legacy);
        EXPECT_NO_THROW(verify_minisign(k.public_key_b64(), sig, "payload bytes"));
        // One changed letter is enough to make the signature fail.
        EXPECT_THROW(verify_minisign(k.public_key_b64(), sig, "payload bytez"), SignatureError);
        // The same pair again as plain minisign text, where the first call passed both as Base64.
        // This covers the two input forms that verify_minisign takes.
        EXPECT_NO_THROW(verify_minisign(read_whole_file(k.public_key_file()), base64_decode(sig),
                                        "payload bytes"));
    }
    fs::remove_all(dir);
}

TEST(Versions, Ordering) {
    // Parts compare as numbers: 9 is less than 10, though as text "26.9.9" would come after
    // "26.10.0".
    EXPECT_LT(compare_versions("26.9.9", "26.10.0"), 0);
    EXPECT_GT(compare_versions("27.0.0", "26.99.99"), 0);
    // A leading "v" does not count.
    EXPECT_EQ(compare_versions("v26.9.9", "26.9.9"), 0);
    EXPECT_LT(compare_versions("26.10.0-rc1", "26.10.0"), 0);
    // The hyphen in "+build-5" belongs to the build part; the version still sorts before its
    // release because of "-rc.1".
    EXPECT_LT(compare_versions("26.10.0-rc.1+build-5", "26.10.0"), 0);
    // An empty part between two dots is malformed and is not read as 0.
    EXPECT_THROW(compare_versions("26..1", "1"), UpdateError);
}

}  // namespace
