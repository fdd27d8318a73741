/*
 * Drives a real GTK host and its web view from test code and checks what app pages, outside pages
 * and framed pages can see and do. The fixture builds a host for each test; a test opens a window,
 * waits for its page, then runs script in it and compares the JSON that comes back. Page calls
 * travel over the bridge to the fixture's command handler, which records them and answers at once,
 * later or from a thread. No main loop runs by itself: pages and host move on only while a test
 * pumps the default GLib context, so work that blocks until a page reacts belongs on another
 * thread.
 */
#include "orv/platform/gtk_host.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "orv/platform/framework_plugins.hpp"
#include "orv/platform/testing/lent_contexts.hpp"
#include "orv/standins/default_browser.hpp"
#include "orv/standins/minisign_keys.hpp"
#include "orv/standins/update_server.hpp"

// Declared before the unnamed namespace opens on purpose: inside it the name would get internal
// linkage and stand for a different object than the table the program links in.
extern const orv::platform::AssetTableData orv_test_asset_table;

namespace {

using namespace orv::platform;
using nlohmann::json;

// Before GLib reads the XDG folders: the desktop's default browser is the stand-in.
const orv::standins::DefaultBrowser browser;

// A loopback web server that answers every request with one small page.
class OutsideServer {
  public:
    // The constructor returns with the socket already listening, so url() can be given to a page
    // straight away. The body is set once, before the thread starts, and only read afterwards,
    // which is why it needs no lock.
    explicit OutsideServer(std::string body = "<!doctype html><title>outside</title><p>outside</p>")
        : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves sin_port at 0, which asks the kernel for any free port. Tests
        // running side by side therefore don't compete for a fixed one.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The port the kernel chose is known only after bind, so it is read back here, before
        // url() can be called. It comes in network byte order, hence ntohs.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        // One thread takes connections strictly one after another: a slow one delays the next.
        // Whatever path or method is asked for, the reply is the same page.
        thread_ = std::thread([this] {
            while (!stop_) {
                const int c = ::accept(fd_, nullptr, nullptr);
                // This is the normal way out: accept fails once the destructor has shut the
                // listening socket down.
                if (c < 0) {
                    return;
                }
                // The web view may open a connection early and never send on it (a preconnect):
                // waiting on it for long would hold up the server's end.
                timeval limit{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                char buf[4096];
                // Only a connection that sent something counts as a request. One that stays silent
                // makes read fail after the one-second limit, is answered and closed like the
                // others, but leaves the count as it was, so requests() does not rise for a mere
                // preconnect.
                if (::read(c, buf, sizeof buf) > 0) {
                    ++requests_;
                }
                const std::string& body = body_;
                // Content-Length is the body's size in bytes and must match it, or the page would
                // wait for more or be cut short. Connection: close fits the loop above, which
                // reads once per connection and then closes it.
                const std::string resp =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: "
                    "close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
                (void)::write(c, resp.data(), resp.size());
                ::close(c);
            }
        });
    }
    ~OutsideServer() {
        // The flag is set before the shutdown that wakes the blocked accept, so the loop ends
        // whether the thread is in accept or still finishing a reply. The join must come last and
        // cannot be left out: destroying a std::thread that is still joinable terminates the
        // program.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/checkin"; }
    int requests() const { return requests_; }

  private:
    std::string body_;
    // Written on the server's thread and read on the test's, hence atomic.
    std::atomic<int> requests_{0};
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Holds one host with its folders, and the records its callbacks write to: the labels of windows
// whose page loaded, the calls that reached the handler, and the responders left unanswered.
// GoogleTest makes a new fixture object for each test, so none of these carry over from one test
// to the next.
class GtkHostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // gtk_init_check reports a missing display by returning false, where gtk_init would end
        // the whole test program.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    }

    void SetUp() override {
        // Process id and test name together keep runs apart: process 4242 running
        // QuestionDialogAnswersThePage gets orv-gtk-4242-QuestionDialogAnswersThePage under the
        // system's temporary folder.
        tmp_ = std::filesystem::temp_directory_path() /
               ("orv-gtk-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(tmp_);
        GtkHostOptions o;
        o.paths.local_dir = tmp_;
        o.paths.documents_dir = tmp_ / "Documents";
        std::filesystem::create_directories(o.paths.documents_dir);
        // The options carry a pointer, not a copy, so the fixture's table has to outlive the host.
        // It does: TearDown destroys the host while the table is still a live member.
        o.assets = &assets_;
        make_host(o, default_content_security_policy());
    }

    // A host whose app pages carry `policy`; one made before is closed first.
    void make_host(GtkHostOptions o, const std::string& policy, const std::string& frames = {}) {
        // The old host is destroyed before the new one is built. Assigning the new pointer alone
        // would do it the other way round, with two hosts alive for a moment. The loaded labels
        // are cleared too, or open("main", ...) on the new host would find the old host's label
        // and return before its page is there.
        host_.reset();
        loaded_.clear();
        o.content_security_policy = policy;
        o.frame_origin = frames;
        // Kept so that a test can call make_host(options_, ...) again with the same folders and
        // assets and change only the policy and the framed origin. The parameter is taken by
        // value, so passing options_ itself is fine.
        options_ = o;
        host_ = std::make_unique<GtkHost>(o);
        host_->set_on_page_loaded(
            [this](const std::string& label, const std::string&) { loaded_.insert(label); });
        // Records a call before looking at it, so calls_ also holds commands nobody knows.
        // Returning true means the call was taken, even if its answer comes later; returning false
        // makes the page's promise reject with "Command ... not found". Names are compared
        // exactly, so "Echo" is not "echo".
        host_->set_command_handler([this](const PageCall& call, ResponderPtr r) {
            calls_.push_back(call);
            if (call.command == "echo") {
                r->resolve(call.args);
                return true;
            }
            if (call.command == "fail") {
                r->reject("it failed: részletek");
                return true;
            }
            if (call.command == "held") {
                // Keeps the responder and leaves the page's promise pending until a test takes it
                // from held_ and answers. The order in held_ is the order in which the calls
                // arrived.
                held_.push_back(r);
                return true;
            }
            if (call.command == "later") {
                // The thread is detached, so it may outlast the test. It captures the responder
                // alone and not the fixture, whose members could be gone by the time it runs.
                std::thread([r] { r->resolve("from a worker"); }).detach();
                return true;
            }
            return false;
        });
    }
    void TearDown() override {
        // The host must go first. Its callbacks use loaded_, calls_ and held_, which are declared
        // after host_ and so would be destroyed before it if it were left to the fixture's
        // destructor. The folder is removed only when no host is left to use it.
        host_.reset();
        std::filesystem::remove_all(tmp_);
    }

    // The limit is for a loaded two-core machine running the sanitized web view beside other
    // tests; the wait ends as soon as pred holds.
    template <class Pred>
    bool pump_until(Pred pred, std::chrono::seconds limit = std::chrono::seconds(60)) {
        // A steady clock keeps the limit right when the system time is changed. The condition is
        // tested before the time, so one that already holds returns true without running the loop
        // at all. The condition may itself pump, as those that call eval() do.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // FALSE makes the iteration return at once when nothing is ready, so the condition and
            // the limit are looked at again. A blocking iteration could sleep past both, for
            // instance when a worker thread changes a flag without waking the loop.
            g_main_context_iteration(nullptr, FALSE);
            // Rests for 2 ms only when the loop is idle, which spares the processor without
            // slowing down a queue of waiting events.
            if (!g_main_context_pending(nullptr)) {
                g_usleep(2000);
            }
        }
        return true;
    }

    // Creates the window and returns once its page has loaded. It waits for the label to appear in
    // loaded_, so a label that is already there ends the wait immediately. ASSERT_TRUE leaves only
    // this function when the page does not load; the calling test goes on.
    void open(const std::string& label, const std::string& url, bool external = false) {
        WindowSpec spec;
        spec.label = label;
        spec.url = url;
        spec.external = external;
        spec.title = "T";
        spec.width = 400;
        spec.height = 300;
        host_->create_window(spec);
        ASSERT_TRUE(pump_until([&] { return loaded_.count(label) > 0; })) << "page did not load";
    }

    // Runs the text as the body of an async function, so it may use await and needs a return to
    // give a value. The host answers through a callback, and this waits for it by pumping. The
    // value arrives as JSON text; on failure the text is the error, which is shown in the test's
    // output, and a null value is returned instead of being parsed.
    json eval(const std::string& label, const std::string& body) {
        bool done = false;
        bool ok = false;
        std::string out;
        host_->evaluate(label, body, [&](bool k, const std::string& text) {
            ok = k;
            out = text;
            done = true;
        });
        EXPECT_TRUE(pump_until([&] { return done; }));
        EXPECT_TRUE(ok) << out;
        return ok ? json::parse(out) : json();
    }

    AssetTable assets_{orv_test_asset_table};
    GtkHostOptions options_;
    std::filesystem::path tmp_;
    std::unique_ptr<GtkHost> host_;
    std::set<std::string> loaded_;
    std::vector<PageCall> calls_;
    std::vector<ResponderPtr> held_;
};

TEST_F(GtkHostTest, DeepRouteServesPageShellWithBridge) {
    open("main", "/root/dashboard");
    const json page =
        eval("main",
             "return {title: document.title, path: location.pathname, "
             "origin: location.origin, mount: !!document.getElementById('app'), "
             "bridge: typeof window.__ORVANTA_BRIDGE__, label: window.__ORVANTA_BRIDGE__.label};");
    // A route of the app is answered with the page shell, which keeps the asked-for path in
    // location so that the page can route on it. The missing script further down gets a 404
    // instead of that shell.
    EXPECT_EQ(page["title"], "Fixture");
    EXPECT_EQ(page["path"], "/root/dashboard");
    EXPECT_EQ(page["mount"], true);
    EXPECT_EQ(page["bridge"], "object");
    EXPECT_EQ(page["label"], "main");
    // Assets come with their types and a missing file is a 404.
    const json fetched = eval(
        "main",
        "const a = await fetch('/huf/500.png'); const b = await fetch('/assets/nope-1.js');"
        "return {type: a.headers.get('content-type'), size: (await a.arrayBuffer()).byteLength,"
        " missing: b.status, csp: a.headers.get('content-security-policy') !== null};");
    EXPECT_EQ(fetched["type"], "image/png");
    EXPECT_EQ(fetched["size"], 3000);
    EXPECT_EQ(fetched["missing"], 404);
    EXPECT_EQ(fetched["csp"], true);
}

TEST(ContentSecurityPolicy, FramesOnlyTheAnalyticsOrigin) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://analytics.example.com", "blob: https://analytics.example.com"},
        {"https://Analytics.Example.com:8443/embed/", "blob: https://analytics.example.com:8443"},
        {"http://127.0.0.1:3000?x#y", "blob: http://127.0.0.1:3000"},
        {"", "blob:"},
        {"analytics.example.com", "blob:"},
        {"javascript:alert(1)", "blob:"},
        {"ftp://analytics.example.com", "blob:"},
        {"https://", "blob:"},
        {"https://a.example; script-src *", "blob:"},
        {"https://a.example'", "blob:"},
        {"https://user@a.example", "blob:"},
    };
    for (const auto& [url, frames] : cases) {
        const auto policy = content_security_policy(url);
        // Searching with the separators on both sides pins the whole directive: one more source in
        // the list, or a different next directive, and the text is not found.
        EXPECT_NE(policy.find("; frame-src " + frames + "; object-src 'none';"), std::string::npos)
            << url << ": " << policy;
        // Both searches must stop at the same place, so the first script-src in the policy is the
        // one that allows 'self' and nothing else. Browsers ignore a repeated directive, which
        // makes the first the one that counts.
        EXPECT_EQ(policy.find("script-src 'self';"), policy.find("script-src")) << url;
    }
    EXPECT_EQ(content_security_policy(""),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: http: https:; media-src 'self' data: blob:; "
              "font-src 'self' data:; connect-src 'self' http: https: ws: wss:; "
              "frame-src blob:; object-src 'none'; base-uri 'self'; form-action 'self'");
}

// The web view applies the policy: an app page frames the analytics server's pages and no others.
TEST_F(GtkHostTest, AppPagesFrameTheAnalyticsServerAndNoOtherSite) {
    OutsideServer server;
    // The promise ends on a policy violation or 1.5 seconds after the frame's load event,
    // whichever is first. Both may call done; a promise settles once, so the second call has no
    // effect. The same script runs under both policies below, and only the policy differs.
    const std::string frame_script =
        "const out = {violation: null, loaded: false};"
        "const f = document.createElement('iframe');"
        "await new Promise((done) => {"
        "  document.addEventListener('securitypolicyviolation', (e) => {"
        "    out.violation = e.violatedDirective; done(); });"
        // A refused frame still fires load, and the violation report may come after it.
        "  f.onload = () => { out.loaded = true; setTimeout(done, 1500); };"
        "  f.src = '" +
        server.url() +
        "'; document.body.appendChild(f); });"
        "return out;";

    const auto origin = frame_origin_of(server.url());
    const auto handed_over = browser.opened().size();
    make_host(options_, content_security_policy(origin), origin);
    open("main", "/");
    const json allowed = eval("main", frame_script);
    EXPECT_EQ(allowed["violation"], nullptr);
    EXPECT_EQ(allowed["loaded"], true);
    EXPECT_TRUE(pump_until([&] { return server.requests() > 0; }));
    // The framed page loads in its frame; it is not handed to the desktop's browser.
    EXPECT_EQ(browser.opened().size(), handed_over);
    // The app page itself stays where it is.
    EXPECT_EQ(eval("main", "return location.origin;"), kAppOrigin);

    // The script still points at the local server while the new policy names another origin. The
    // count staying the same shows that the refused frame was never even fetched.
    const int before = server.requests();
    const auto elsewhere = std::string("https://analytics.example.com");
    make_host(options_, content_security_policy(elsewhere), elsewhere);
    open("main", "/");
    const json refused = eval("main", frame_script);
    EXPECT_EQ(refused["violation"], "frame-src");
    EXPECT_EQ(server.requests(), before);

    // A file the page holds (a document's preview) is framed from its blob: address.
    const json preview = eval("main",
                              "const out = {violation: null, text: null};"
                              "document.addEventListener('securitypolicyviolation', (e) => {"
                              "  out.violation = e.violatedDirective; });"
                              "const f = document.createElement('iframe');"
                              "await new Promise((done) => {"
                              "  f.onload = () => setTimeout(done, 1500);"
                              "  f.src = URL.createObjectURL(new Blob(['<p>preview</p>'],"
                              "    {type: 'text/html'}));"
                              "  document.body.appendChild(f); });"
                              "out.text = f.contentDocument && f.contentDocument.body.textContent;"
                              "return out;");
    EXPECT_EQ(preview["violation"], nullptr);
    // The page can read into this frame because a blob: address has the origin of the page that
    // created it; for a frame of another origin contentDocument would be null.
    EXPECT_EQ(preview["text"], "preview");
}

// An outside page that tries every way an app page reaches the program, and tells its parent
// what it got.
constexpr const char* kBridgeProbePage = R"html(<!doctype html><title>probe</title><script>
(async () => {
  const out = {};
  const call = { cmd: "echo", args: { from: "frame" } };
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvanta;
  out.channel = typeof h;
  try { out.answer = await h.postMessage(call); } catch (e) { out.answer = "refused"; }
  try {
    top.dispatchEvent(new CustomEvent("orvanta-bridge-call",
      { detail: JSON.stringify({ id: 1, message: call }) }));
    out.viaTop = "sent";
  } catch (e) { out.viaTop = "refused"; }
  try { out.topBridge = typeof top.__ORVANTA_BRIDGE__; } catch (e) { out.topBridge = "refused"; }
  parent.postMessage(JSON.stringify(out), "*");
})();
</script>)html";

// Only the app's own top-level document reaches the program: an outside page framed in an app
// window (the analytics server's, the one origin that may be framed) finds no channel and
// cannot borrow the app page's, while the app page around it calls as before.
TEST_F(GtkHostTest, AFramedOutsidePageCannotCallTheProgram) {
    OutsideServer server(kBridgeProbePage);
    const auto origin = frame_origin_of(server.url());
    make_host(options_, content_security_policy(origin), origin);
    open("main", "/");
    const json r =
        eval("main",
             "const told = new Promise((done) => window.addEventListener('message', (e) => "
             "done(e.data)));"
             "const f = document.createElement('iframe'); f.src = '" +
                 server.url() +
                 "'; document.body.appendChild(f);"
                 "const framed = JSON.parse(await told);"
                 "const own = await window.__ORVANTA_BRIDGE__.invoke('echo', {from: 'app'});"
                 "const h = window.webkit && window.webkit.messageHandlers && "
                 "window.webkit.messageHandlers.orvanta;"
                 "return {framed, own, pageChannel: typeof h};");
    EXPECT_EQ(r["framed"]["channel"], "undefined") << r.dump();
    // With no handler object, the probe's postMessage call throws and its catch writes "refused".
    // The two attempts through top fail differently: the browser throws when a frame of another
    // origin touches those properties of the top window.
    EXPECT_EQ(r["framed"]["answer"], "refused") << r.dump();
    EXPECT_EQ(r["framed"]["viaTop"], "refused") << r.dump();
    EXPECT_EQ(r["framed"]["topBridge"], "refused") << r.dump();
    // The app page's own call succeeds in the same window and after the probe has reported, so the
    // refusals above are not just the sign of a bridge that doesn't work.
    EXPECT_EQ(r["own"], json({{"from", "app"}}));
    // The page's own world holds no channel either: only the bridge does.
    EXPECT_EQ(r["pageChannel"], "undefined");
    // Let a call that got through arrive before counting.
    eval("main", "return await window.__ORVANTA_BRIDGE__.invoke('echo', {});");
    // Looks at what reached the handler and not only at what the frame was told, since a call
    // could arrive although its answer never got back. The app page's calls carry "app" or no
    // "from" at all, for which value() gives an empty string.
    for (const auto& call : calls_) {
        EXPECT_NE(call.args.value("from", ""), "frame") << call.command;
    }
}

TEST_F(GtkHostTest, InvokeResolvesRejectsAndReportsUnknownCommands) {
    open("main", "/");
    const json r =
        eval("main",
             "const b = window.__ORVANTA_BRIDGE__; const out = {};"
             "out.echo = await b.invoke('echo', {stackName: 'x', n: 2});"
             "out.noargs = await b.invoke('echo');"
             "try { await b.invoke('fail', {}); } catch (e) { out.fail = e; }"
             "try { await b.invoke('Echo', {}); } catch (e) { out.unknown = e; }"
             "out.later = await b.invoke('later', {});"
             "try { await b.invoke('echo', new Uint8Array([1,2])); } catch (e) { out.bytes = e; }"
             "try { await b.invoke('echo', {url: 'x'.repeat(2 << 20)}); out.huge = 'answered'; }"
             " catch (e) { out.huge = e; }"
             // Framework calls carry files and have a bound of their own, as large as a file
             // the page saves may be, and no larger.
             "out.framework = await b.invoke('plugin:event|listen',"
             " {event: 'e', pad: 'x'.repeat(2 << 20)});"
             "try { await b.invoke('plugin:fs|write_text_file', {path: 'a.txt',"
             " data: 'y'.repeat(32 << 20)}); out.hugeFile = 'answered'; }"
             " catch (e) { out.hugeFile = e; }"
             "return out;");
    // The padding of 2 << 20 = 2097152 characters is twice the bound for ordinary commands. The
    // same padding in the framework call below passes, as that kind is measured against the larger
    // bound.
    EXPECT_EQ(r["huge"], "invalid call: larger than 1048576 bytes");
    EXPECT_TRUE(r["framework"].is_null()) << r.dump().substr(0, 200);
    // The data alone is 32 << 20 = 33554432 characters, exactly the bound, so the path and the
    // JSON around it take the message over.
    EXPECT_EQ(r["hugeFile"], "invalid call: larger than 33554432 bytes");
    EXPECT_EQ(r["echo"], json({{"stackName", "x"}, {"n", 2}}));
    EXPECT_EQ(r["noargs"], json::object());
    EXPECT_EQ(r["fail"], "it failed: részletek");
    EXPECT_EQ(r["unknown"], "Command Echo not found");
    EXPECT_EQ(r["later"], "from a worker");
    ASSERT_FALSE(calls_.empty());
    // The byte array call is the last one the handler may see. The script sends two oversized
    // calls and a framework call after it, and if one of them came through to the handler, it
    // would be at the back instead.
    EXPECT_TRUE(calls_.back().bytes_payload);
    EXPECT_EQ(calls_.back().window_label, "main");
}

TEST_F(GtkHostTest, FrameworkOperationsOnlyInMainAndEventsReachListeners) {
    open("main", "/");
    open("tv-screen", "/");
    const json tv = eval("tv-screen",
                         "const b = window.__ORVANTA_BRIDGE__; const out = {};"
                         "try { await b.invoke('plugin:window|set_fullscreen', {value: true}); "
                         "out.fs = 'ok'; } catch (e) { out.fs = e; }"
                         "out.own = await b.invoke('echo', {a: 1});"
                         "window.__got = []; b.listen('stdin-barcode', p => window.__got.push(p));"
                         "return out;");
    EXPECT_EQ(tv["fs"], "window|set_fullscreen not allowed on window tv-screen");
    EXPECT_EQ(tv["own"], json({{"a", 1}}));
    // The awaited call after listen is a round trip to the program, so that the events emitted
    // next do not run ahead of the listener's registration.
    eval("main",
         "window.__got = []; window.__ORVANTA_BRIDGE__.listen('stdin-barcode', p => "
         "window.__got.push(p));"
         "await window.__ORVANTA_BRIDGE__.invoke('plugin:app|name'); return null;");
    host_->emit(std::nullopt, "stdin-barcode", "ABC123");
    // Emits from another thread and joins it without pumping, so emit has to return without
    // waiting for the main loop; otherwise this line would hang. The join also fixes the order of
    // the two events that is checked below.
    std::thread([this] { host_->emit(std::string("main"), "stdin-barcode", "XYZ"); }).join();
    ASSERT_TRUE(pump_until([&] { return eval("main", "return window.__got.length;") == 2; }));
    EXPECT_EQ(eval("main", "return window.__got;"), json({"ABC123", "XYZ"}));
    // The second window gets neither event, although it called listen too and the first emit names
    // no window.
    EXPECT_EQ(eval("tv-screen", "return window.__got;"), json::array());
}

// A sender that waits for delivery is let go once the listening page has run its handlers for
// the whole batch, and at once when nobody listens or the window is gone.
TEST_F(GtkHostTest, EmitAndWaitReturnsOnceThePageTookTheEvents) {
    open("main", "/");
    open("tv-screen", "/");
    eval("main",
         "const b = window.__ORVANTA_BRIDGE__; window.__got = [];"
         "b.listen('command-output', (p) => window.__got.push(p));"
         "await b.invoke('plugin:app|name'); return null;");
    // Runs the waiting sender on its own thread, because the page can take the events only while
    // this thread pumps. The join comes after the pumping for the same reason: while this thread
    // sits in join, the loop stands still.
    const auto send = [this](const std::string& label, const std::vector<json>& payloads) {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            host_->emit_and_wait(label, "command-output", payloads);
            done = true;
        });
        const bool returned = pump_until([&] { return done.load(); });
        sender.join();
        return returned;
    };
    ASSERT_TRUE(send("main", {"stdout: 1", "stdout: 2", "stderr: 3"}));
    // Read once, with no waiting around it: when the sender has returned, the page's handlers must
    // already have run for all three payloads, in order.
    EXPECT_EQ(eval("main", "return window.__got;"), json({"stdout: 1", "stdout: 2", "stderr: 3"}));
    EXPECT_TRUE(send("tv-screen", {"stdout: nobody listens"}));
    EXPECT_TRUE(send("no-such-window", {"stdout: x"}));
    host_->close_window("main");
    EXPECT_TRUE(send("main", {"stdout: gone"}));
}

TEST_F(GtkHostTest, OutsidePagesGetNoBridge) {
    OutsideServer server;
    // The last argument marks the window as external, which lets it show a page from outside the
    // app's origin. The host can still run script in such a page, and that is how the test looks
    // for the bridge.
    open("aycm-entry", server.url(), true);
    EXPECT_EQ(eval("aycm-entry",
                   "return [typeof window.__ORVANTA_BRIDGE__, typeof (window.webkit && "
                   "window.webkit.messageHandlers "
                   "&& window.webkit.messageHandlers.orvanta)];"),
              json({"undefined", "undefined"}));
}

// An app window keeps to the app's origin: a plain link in back-end or customer content, or a
// script, that would lead it to a server elsewhere is not followed (an outside page posing as
// the login must never replace the staff interface); the address goes to the default browser.
TEST_F(GtkHostTest, AppWindowsStayOnTheAppAndOutsideLinksOpenInTheBrowser) {
    OutsideServer server;
    open("main", "/");
    const std::size_t before = browser.opened().size();
    // Different queries on the same address tell the two attempts apart in the browser's list: one
    // by clicking a link, one by script.
    const std::string link = server.url() + "?via=link";
    const std::string script = server.url() + "?via=script";
    eval("main",
         "window.__same_page = true;"
         "const a = document.createElement('a'); a.href = '" +
             link +
             "'; a.textContent = 'Belépés';"
             "document.body.appendChild(a); a.click(); return null;");
    ASSERT_TRUE(pump_until([&] { return browser.opened().size() >= before + 1; }));
    auto opened = browser.opened();
    // The exact count matters as well as the address: a navigation handed to the browser twice
    // would fail here.
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), link);
    eval("main", "location.href = '" + script + "'; return null;");
    ASSERT_TRUE(pump_until([&] { return browser.opened().size() >= before + 2; }));
    opened = browser.opened();
    ASSERT_EQ(opened.size(), before + 2);
    EXPECT_EQ(opened.back(), script);

    // The window is still on the same app page, with its bridge.
    const json page = eval("main",
                           "return {href: location.href, same: window.__same_page === true,"
                           " bridge: typeof window.__ORVANTA_BRIDGE__};");
    EXPECT_EQ(page["href"], "orvanta://app/");
    // The mark was set on the window object before the first attempt. A reload or a new document
    // would have a new window object without it, so finding it shows that the page was never
    // replaced, even by the same address.
    EXPECT_EQ(page["same"], true);
    EXPECT_EQ(page["bridge"], "object");
    // Moving inside the app is still fine.
    loaded_.clear();
    eval("main", "location.href = '/root/dashboard'; return null;");
    ASSERT_TRUE(pump_until([&] { return loaded_.count("main") > 0; }));
    EXPECT_EQ(eval("main", "return location.href;"), "orvanta://app/root/dashboard");
}

TEST_F(GtkHostTest, PageChecksInstallsSignedUpdateAndRestarts) {
    using orv::standins::CannedResponse;
    orv::standins::UpdateServer server;
    orv::standins::MinisignKeys keys(tmp_, "release");
    // The update package is a real program, since the updater runs what it downloads. The
    // signature below is made over these same bytes, which are also what the server hands out at
    // /pkg.
    const std::string package = orv::standins::read_whole_file(ORV_STANDIN_INSTALLER);
    const auto record = tmp_ / "installer-ran";
    ::setenv("ORV_STANDIN_INSTALLER_RECORD", record.c_str(), 1);
    server.set("/pkg", CannedResponse{200, "application/octet-stream", package, std::nullopt});
    server.set("/update/orvanta/desktop/linux-x86_64/26.9.9",
               CannedResponse{200, "application/json",
                              json{{"version", "26.10.0"},
                                   {"notes", "Javítások"},
                                   {"url", server.base_url() + "/pkg"},
                                   {"signature", keys.sign(package)}}
                                  .dump(),
                              std::nullopt});
    FrameworkSettings fs;
    fs.version = "26.9.9";
    // Filled in with the settings below, the template must give exactly the path served above:
    // target linux, arch x86_64 and current version 26.9.9 make
    // /update/orvanta/desktop/linux-x86_64/26.9.9.
    fs.updater.endpoint_template =
        server.base_url() + "/update/orvanta/desktop/{{target}}-{{arch}}/{{current_version}}";
    fs.updater.public_key = keys.public_key_b64();
    fs.updater.current_version = "26.9.9";
    fs.updater.target = "linux";
    fs.updater.arch = "x86_64";
    fs.updater.work_dir = tmp_ / "updates";
    std::vector<std::string> opened;
    // Collects addresses instead of opening them. The list is declared before the plugins, so it
    // is still there for as long as they can call this.
    fs.open_external = [&](const std::string& url) { opened.push_back(url); };
    // A local object that refers to the host: it is destroyed at the end of the test body, before
    // TearDown closes the host. Making a new host while it lives would break that order.
    FrameworkPlugins plugins(*host_, fs);
    open("main", "/");
    const json r =
        eval("main",
             "const b = window.__ORVANTA_BRIDGE__; const out = {events: []};"
             "b.listen('updater-progress', e => out.events.push(e.event));"
             "out.update = await b.invoke('plugin:updater|check');"
             "await b.invoke('plugin:updater|download_and_install');"
             "out.version = await b.invoke('plugin:app|version');"
             "await b.invoke('plugin:shell|open', {path: 'https://orvanta.example/help'});"
             "try { await b.invoke('plugin:shell|open', {path: 'file:///etc/passwd'}); } catch (e) "
             "{ out.refused = e; }"
             "try { await b.invoke('plugin:fs|write_text_file', {path: '" +
                 (tmp_ / "outside.txt").string() +
                 "', data: 'x'}); }"
                 " catch (e) { out.fs = e; }"
                 "await b.invoke('plugin:fs|write_text_file', {path: '" +
                 (tmp_ / "Documents" / "zaras.csv").string() +
                 "', data: 'ok'});"
                 "await new Promise(r => setTimeout(r, 50));"
                 "return out;");
    EXPECT_EQ(r["update"]["version"], "26.10.0");
    EXPECT_EQ(r["update"]["body"], "Javítások");
    EXPECT_EQ(r["update"]["currentVersion"], "26.9.9");
    EXPECT_EQ(r["version"], "26.9.9");
    // Only the first and last progress events are pinned, not how many come between. The script's
    // 50 ms pause before returning gives the last of them time to reach the listener.
    EXPECT_EQ(r["events"].front(), "Started");
    EXPECT_EQ(r["events"].back(), "Finished");
    EXPECT_EQ(orv::standins::read_whole_file(record), "installed --passive\n");
    // Just the https address got through to the opener; the file: address was rejected before it.
    EXPECT_EQ(opened, std::vector<std::string>{"https://orvanta.example/help"});
    EXPECT_EQ(r["refused"], "Not allowed to open path file:///etc/passwd");
    EXPECT_NE(r["fs"].get<std::string>().find("outside the Documents folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "outside.txt"));
    EXPECT_EQ(orv::standins::read_whole_file(tmp_ / "Documents" / "zaras.csv"), "ok");

    // The page asks for the restart last: the loop ends and the program is marked to start again.
    eval("main", "window.__ORVANTA_BRIDGE__.invoke('plugin:process|restart'); return null;");
    EXPECT_TRUE(pump_until([&] { return host_->restart_requested(); }));
}

// Wrongly typed or missing values of every framework operation that takes any: each call is
// rejected with a text naming the key and the operation, nothing is done, and the window and
// its bridge live on.
TEST_F(GtkHostTest, BadFrameworkArgumentsAreRejectedAndTheWindowLivesOn) {
    FrameworkSettings fs;
    std::vector<std::string> opened;
    fs.open_external = [&](const std::string& url) { opened.push_back(url); };
    FrameworkPlugins plugins(*host_, fs);
    open("main", "/");
    const std::string doc = (tmp_ / "Documents" / "x.txt").string();
    // One bad call: the operation without its "plugin:" prefix, the arguments, and the key the
    // error must name. For a fault inside a list, such as a filter's extensions, that is the inner
    // key.
    struct Case {
        std::string op;
        json args;
        std::string key;
    };
    // A braced list of pairs that each begin with a string becomes a JSON object, so real lists
    // are spelled json::array. The order of the first rows matters: two checks further down pick
    // answers by position.
    const std::vector<Case> cases = {
        {"event|listen", json::object(), "event"},
        {"event|listen", {{"event", 5}}, "event"},
        {"event|unlisten", {{"event", nullptr}}, "event"},
        {"window|set_fullscreen", {{"value", "yes"}}, "value"},
        {"window|set_fullscreen", json::object(), "value"},
        {"window|set_resizable", {{"value", "no"}}, "value"},
        {"window|set_resizable", {{"value", 1}}, "value"},
        {"window|set_maximizable", {{"value", "yes"}}, "value"},
        {"window|set_maximizable", json::object(), "value"},
        {"window|set_size", {{"width", "1120"}, {"height", 800}}, "width"},
        {"window|set_size", {{"width", 1120}}, "height"},
        {"window|set_size", {{"width", 1120}, {"height", true}}, "height"},
        {"shell|open", {{"path", 5}}, "path"},
        {"shell|open", json::object(), "path"},
        {"fs|write_file", {{"path", 5}, {"data", "eA=="}}, "path"},
        {"fs|write_file", {{"path", doc}, {"data", 3}}, "data"},
        {"fs|write_text_file", {{"path", doc}}, "data"},
        {"fs|write_text_file", {{"data", "x"}}, "path"},
        {"dialog|message", json::object(), "message"},
        {"dialog|message", {{"message", 5}}, "message"},
        {"dialog|message", {{"message", "x"}, {"title", 5}}, "title"},
        {"dialog|ask", {{"message", "x"}, {"okLabel", 1}}, "okLabel"},
        {"dialog|confirm", {{"message", "x"}, {"kind", json::array()}}, "kind"},
        {"dialog|confirm", {{"message", "x"}, {"cancelLabel", false}}, "cancelLabel"},
        {"dialog|save", {{"title", 5}}, "title"},
        {"dialog|save", {{"defaultPath", json::object()}}, "defaultPath"},
        {"dialog|save", {{"filters", "csv"}}, "filters"},
        {"dialog|save", {{"filters", json::array({"csv"})}}, "filters"},
        {"dialog|save",
         {{"filters", json::array({{{"name", "CSV"}, {"extensions", "csv"}}})}},
         "extensions"},
        {"dialog|save",
         {{"filters", json::array({{{"name", 1}, {"extensions", json::array({"csv"})}}})}},
         "name"},
        {"process|exit", {{"code", "0"}}, "code"},
        {"process|exit", {{"code", 1.5}}, "code"},
    };
    json calls = json::array();
    for (const auto& c : cases) {
        calls.push_back({{"cmd", "plugin:" + c.op}, {"args", c.args}});
    }
    // The calls are pasted in as a script literal and made one after another, each with its own
    // catch, so answer i belongs to case i and one rejection does not stop the rest.
    const json answers = eval("main",
                              "const b = window.__ORVANTA_BRIDGE__; const out = [];"
                              "for (const c of " +
                                  calls.dump() +
                                  ") { try { await b.invoke(c.cmd, c.args); out.push({ok: true}); }"
                                  " catch (e) { out.push({error: e}); } }"
                                  "return out;");
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].op + " " + cases[i].args.dump());
        ASSERT_TRUE(answers[i].contains("error")) << answers[i].dump();
        const std::string prefix =
            "invalid args `" + cases[i].key + "` for command `" + cases[i].op + "`: ";
        // rfind with position 0 can match only at the start, so this tests for a prefix. For the
        // set_size row with the width "1120" the text must begin with "invalid args `width` for
        // command `window|set_size`: "; the rest, which depends on the fault, is left open.
        EXPECT_EQ(answers[i]["error"].get<std::string>().rfind(prefix, 0), 0u)
            << answers[i]["error"];
    }
    // Rows 3 and 4, counted from 0, are set_fullscreen with the string "yes" and with no value.
    // These two are checked in full, one for a wrong type and one for a missing key. A row added
    // above them shifts these positions.
    EXPECT_EQ(answers[3]["error"],
              "invalid args `value` for command `window|set_fullscreen`: invalid type: string "
              "\"yes\", expected a boolean");
    EXPECT_EQ(answers[4]["error"],
              "invalid args `value` for command `window|set_fullscreen`: command "
              "window|set_fullscreen missing required key value");

    // Nothing was done: no dialog, no file, nothing opened, no exit; the bridge still answers.
    int dialogs = 0;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        dialogs += GTK_IS_DIALOG(l->data) ? 1 : 0;
    }
    // The caller owns the list but not the windows in it, so only the list is freed.
    g_list_free(tops);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(std::filesystem::exists(doc));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(host_->window_exists("main"));
    EXPECT_EQ(eval("main",
                   "await window.__ORVANTA_BRIDGE__.invoke('plugin:window|set_fullscreen', "
                   "{value: false}); return await "
                   "window.__ORVANTA_BRIDGE__.invoke('plugin:window|is_fullscreen');"),
              false);
}

// Calls answered long after they came (a command whose tool hangs until its limit) keep
// nothing of the engine's while they wait, and their answers reach the page whole while other
// calls come and go; the window answers throughout, and an answer for a window that closed
// meanwhile is let go.
TEST_F(GtkHostTest, LateAnswersKeepNoScriptContextOfTheEngine) {
    using orv::platform::testing::LentContexts;
    // Counting must begin before the first page makes a call, as contexts lent earlier would not
    // be seen.
    ASSERT_TRUE(LentContexts::watch());
    open("main", "/");
    open("tv-screen", "/");
    constexpr int kLate = 20;
    eval("main",
         "const b = window.__ORVANTA_BRIDGE__; window.__late = [];"
         "for (let i = 0; i < " +
             std::to_string(kLate) +
             "; ++i) b.invoke('held', {i}).then(v => window.__late.push(v),"
             " e => window.__late.push('error: ' + e));"
             "return null;");
    // Waits for all of the main window's calls before the other window makes its own. That fixes
    // the positions: 0 to 19 in held_ belong to main and 20 to tv-screen.
    ASSERT_TRUE(pump_until([&] { return held_.size() == kLate; }));
    eval("tv-screen", "window.__ORVANTA_BRIDGE__.invoke('held', {}); return null;");
    ASSERT_TRUE(pump_until([&] { return held_.size() == kLate + 1; }));
    // Guards the next check: if nothing had ever been counted, zero contexts alive would prove
    // nothing.
    ASSERT_GT(LentContexts::ever(), 0);
    EXPECT_TRUE(pump_until([] { return LentContexts::alive() == 0; }))
        << LentContexts::alive() << " script context(s) kept by waiting calls";

    // Sends an echo call every 2 ms for the rest of the test, so that the late answers arrive in
    // the middle of other traffic.
    eval("main",
         "window.__echoes = 0; window.__flood = setInterval(() =>"
         " window.__ORVANTA_BRIDGE__.invoke('echo', {}).then(() => ++window.__echoes), 2);"
         "return null;");
    host_->close_window("tv-screen");
    auto answered = std::move(held_);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < answered.size(); ++i) {
        // Each worker owns one responder, answers with its position and lets go of it on its own
        // thread. The 65536 characters of padding make a shortened answer visible.
        workers.emplace_back([r = std::move(answered[i]), i]() mutable {
            r->resolve({{"i", i}, {"pad", std::string(64 * 1024, 'p')}});
            r.reset();
        });
    }
    // Joined without pumping, so resolve must not wait for the main loop. The answers reach the
    // page only in the pumping that follows.
    for (auto& t : workers) {
        t.join();
    }
    ASSERT_TRUE(pump_until([&] { return eval("main", "return window.__late.length;") == kLate; }));
    // Workers finish in any order, hence the sort. Rejected calls were stored as strings and drop
    // out in the filter, as do answers with the wrong length. What remains must be 0 to 19; answer
    // 20 went to the closed window and must not turn up here.
    EXPECT_EQ(eval("main",
                   "return window.__late.filter((v, k) => typeof v === 'object' &&"
                   " v.pad.length === 65536).map(v => v.i).sort((a, b) => a - b);"),
              [] {
                  json all = json::array();
                  for (int i = 0; i < kLate; ++i) all.push_back(i);
                  return all;
              }());
    const int before = eval("main", "return window.__echoes;").get<int>();
    // More than 20 further echoes have to complete after the late answers, so the window is shown
    // to go on working and not merely to have worked before.
    EXPECT_TRUE(pump_until([&] { return eval("main", "return window.__echoes;") > before + 20; }));
    EXPECT_EQ(eval("main",
                   "clearInterval(window.__flood);"
                   "return await window.__ORVANTA_BRIDGE__.invoke('echo', {a: 1});"),
              json({{"a", 1}}));
}

TEST_F(GtkHostTest, QuestionDialogAnswersThePage) {
    FrameworkSettings fs;
    FrameworkPlugins plugins(*host_, fs);
    open("main", "/");
    bool done = false;
    std::string answer;
    // Calls the host directly, as eval() would pump until the script ends, and the script ends
    // only when the dialog has been answered further down.
    host_->evaluate("main",
                    "return await window.__ORVANTA_BRIDGE__.invoke('plugin:dialog|ask', {message: "
                    "'Frissítés?', title: 'Frissítés'});",
                    [&](bool, const std::string& text) {
                        answer = text;
                        done = true;
                    });
    GtkWidget* dialog = nullptr;
    // The dialog appears some time after the call, so the open top-level windows are searched
    // again on each round until a message dialog is among them.
    ASSERT_TRUE(pump_until([&] {
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l; l = l->next) {
            if (GTK_IS_MESSAGE_DIALOG(l->data)) {
                dialog = GTK_WIDGET(l->data);
            }
        }
        g_list_free(tops);
        return dialog != nullptr;
    }));
    // Gives the response as if the button had been pressed, so no input has to be simulated. The
    // page then receives the JSON value true, compared below as raw text because eval() did not
    // parse it.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(pump_until([&] { return done; }));
    EXPECT_EQ(answer, "true");
}

}  // namespace
