/*
 * Turns one HTTP request into one Answer by way of a route table that is built on first use and
 * only read afterwards. handle_request finds the route, reads the body, checks the token, resolves
 * the device and validates query and body, in that order, collecting the results in a Call that
 * the route's handler receives. Handlers pass the work to the job engine, and the engine's
 * refusals come back as exceptions that handle_request turns into JSON answers. A journal answer
 * may go on after its handler has returned, through the Answer's `more` function. The OpenAPI
 * document is made from the same table, so a route and its description are changed in one place.
 */
#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "docs_pages.hpp"
#include "rg/api/records.hpp"
#include "rg/api/rest.hpp"
#include "rg/api/url.hpp"
#include "rg/job_engine.hpp"
#include "rg/job_store.hpp"
#include "rg/journal.hpp"
#include "rg/json_read.hpp"
#include "rg/logging.hpp"
#include "rg/sim_driver.hpp"

namespace rg::api {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

const logging::Logger& log() {
    static const logging::Logger l("registrona_gateway.api.rest");
    return l;
}

// What a body may hold at all, checked by one scan before any value is built. No record goes
// deeper than three levels, nor has more than a handful of fields; the widest legal body is a
// price list of 10 000 items (some 90 000 tokens). `meta`, the one free object, has its own
// bound in its record.
constexpr JsonBounds kBodyBounds{.max_depth = 64, .max_members = 1000, .max_tokens = 120'000};

// The last member is the header list, left empty here; callers such as bearer_check add headers to
// the Answer afterwards.
Answer json_answer(unsigned status, const Json& body) {
    return Answer{status, "application/json", dump_compact(body), {}};
}
Answer detail(unsigned status, const std::string& text) {
    return json_answer(status, Json{{"detail", text}});
}
// Same `detail` key as the plain refusals, but holding a list with one entry per problem instead
// of a text, so a client must tell the two by type.
Answer problems_answer(const std::vector<Problem>& problems) {
    Json list = Json::array();
    for (const auto& p : problems) list.push_back(problem_json(p));
    return json_answer(422, Json{{"detail", list}});
}

// Strips blanks and tabs only. The npos test covers text that is empty or all blank, for which
// substr would throw. For " sim " b is 1 and e is 3, so 3 characters are kept.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}
// The lambda takes unsigned char because tolower is undefined for a negative char, which bytes
// above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
// "/v1/jobs/7" gives v1, jobs, 7. A trailing slash adds an empty last part and "/" gives a single
// empty one, so the part count differs from the path without it. Text that does not start with a
// slash gives no parts, and then no route matches, since each template has at least one.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    if (path.empty() || path[0] != '/') return parts;
    while (true) {
        const auto slash = path.find('/', start);
        parts.emplace_back(
            path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Does nothing where the C library is not glibc.
void give_back_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

// ---- The route table ------------------------------------------------------------------------

struct Call {
    // A Call lives in handle_request's coroutine frame and is gone once the handler has finished.
    // Whatever an Answer still needs later, as the journal's `more` does, must be copied out of
    // it.
    ServiceContext& ctx;
    const HttpRequest& request;
    std::string path;
    std::map<std::string, std::string> params;  // decoded path parameters
    // Set before the handler runs when the path has {device_id}, so the device handlers use it
    // without a test; null on the other routes.
    Driver* device = nullptr;
    // Stays null on a route without a body record. Otherwise it has passed validation by the time
    // a handler sees it, which is why handlers read keys from it directly.
    Json body;                    // shaped body record
    // A parameter that was not sent has no key here, so handlers ask contains() first or supply
    // their own default.
    Json query = Json::object();  // validated query values present in the request
    std::function<bool()> gone;   // whether the client has left (never, when not known)
};

using Handler = std::function<asio::awaitable<Answer>(Call&)>;

// Feeds the OpenAPI document only: nothing compares it with what a handler returns, so the two
// must be kept in step by hand.
struct ResponseDoc {
    unsigned status;
    std::string description;
    Json schema;  // null: no body
};

// The table is filled with designated initializers, which must follow the order of declaration:
// moving a member here breaks those that name it.
struct Route {
    http::verb method;
    std::string path;
    std::string tag;
    std::string operation_id;
    std::string summary;
    // True by default, so a new route asks for the token unless it says otherwise.
    bool needs_token = true;
    // Not owned: the record must live as long as the static route table. Null means that a body
    // sent to the route is not looked at.
    const Record* body = nullptr;
    std::vector<Field> query;
    std::vector<ResponseDoc> responses;
    Handler handler;
    bool in_schema = true;
};

// Only a name is written, so the record must also be among all_records(), from which
// openapi_document fills components/schemas; otherwise the reference points at nothing.
Json ref(const Record& r) { return Json{{"$ref", "#/components/schemas/" + r.name}}; }
Json list_ref(const Record& r) { return Json{{"type", "array"}, {"items", ref(r)}}; }

Json public_form(const JobRecord& job) { return shape(records::job_out(), rg::job_public(job)); }
Answer job_answer(const JobRecord& job) { return json_answer(200, public_form(job)); }

// A JSON array of `items`, each as `write` gives it.
template <class Items, class Write>
Answer list_answer(const Items& items, Write write) {
    // Started as an array so that no items give [] and not null.
    Json list = Json::array();
    for (const auto& item : items) list.push_back(write(item));
    return json_answer(200, list);
}

// Describes a device, sorting its connection settings into those that identify the hardware and
// the rest.
Json device_out(const ServiceContext& ctx, Driver& driver) {
    const DeviceDescriptor& d = driver.device();
    // One arm is an object and the other a temporary, so the expression yields a new value, whose
    // life the reference extends. conn is therefore a copy in both cases, and an object in both,
    // which the lookups below rely on.
    const Json& conn = d.connection.is_object() ? d.connection : Json::object();
    static const std::vector<std::string> hw_keys{"hwid", "usb_serial", "vid_pid",
                                                  "stable_identity"};
    Json identity = Json::object();
    // The descriptor's own ap_number wins; the one in the connection settings is used only when
    // that is absent or empty. If neither gives a text, the key is left out of identity.
    std::string ap = d.ap_number.value_or("");
    if (ap.empty() && conn.contains("ap_number") && conn["ap_number"].is_string())
        ap = conn["ap_number"].get<std::string>();
    if (!ap.empty()) identity["ap_number"] = ap;
    if (conn.contains("fcu_serial") && conn["fcu_serial"].is_string() &&
        !conn["fcu_serial"].get<std::string>().empty())
        identity["fcu_serial"] = conn["fcu_serial"];
    // Copied with whatever type and value they have, unlike ap_number and fcu_serial, which must
    // be non-empty texts.
    for (const auto& k : hw_keys)
        if (conn.contains(k)) identity[k] = conn[k];
    // Only the hw_keys are held back here. An ap_number or fcu_serial among the settings is put
    // into connection as well as into identity.
    Json connection = Json::object();
    for (auto it = conn.begin(); it != conn.end(); ++it)
        if (std::find(hw_keys.begin(), hw_keys.end(), it.key()) == hw_keys.end())
            connection[it.key()] = it.value();
    Json out = Json::object();
    out["id"] = d.id;
    out["kind"] = d.kind;
    out["brand"] = d.brand;
    out["model"] = d.model;
    out["identity"] = identity;
    out["connection"] = connection;
    out["capabilities"] = to_json(driver.capabilities());
    out["limits"] = to_json(driver.limits());
    // Read from the job store on each call, so the day state is the stored one at the time of
    // asking.
    out["day_state"] = ctx.engine->store().day_get(d.id).to_json();
    return shape(records::device_out(), out);
}

// Query parameters are optional throughout: the step that reads them skips those that were not
// sent and reports no problem.
Field query_field(std::string name, Kind kind, std::string description) {
    Field f{.name = std::move(name), .kind = kind, .required = false};
    f.description = std::move(description);
    return f;
}

// Shared by the operation routes. Its presence, not only its value, changes the answer: submit
// gives 202 without it and 200 with it.
Field wait_field() {
    Field f = query_field("wait", Kind::Number,
                          "Várakozás másodpercben (0.1–300): 200 a teljes jobbal, ha stabil vagy "
                          "lejárt az idő");
    f.ge = 0.1;
    f.le = 300;
    return f;
}

// Hands an operation to the engine. Without `wait` it answers 202 with the job's id and state at
// once; with it, it answers 200 with the whole job after waiting. An engine refusal leaves here as
// an exception and is answered by handle_request.
asio::awaitable<Answer> submit(Call& c, Op op) {
    const std::string ref = c.body["ref"].get<std::string>();
    // Taken before the submission, so that the time spent inside submit_async can be subtracted
    // from the wait below.
    const auto started = std::chrono::steady_clock::now();
    std::optional<double> hold;
    if (c.query.contains("wait")) hold = c.query["wait"].get<double>();
    // Named: GCC 12 destroys a temporary argument of a co_await twice.
    const std::string device_id = c.device->device().id;
    auto submitted = co_await c.ctx.engine->submit_async(device_id, op, c.body, ref, hold);
    if (!hold) {
        Json accepted{{"job_id", submitted.job.job_id},
                      {"state", to_string(submitted.job.state)},
                      {"duplicate", submitted.duplicate}};
        co_return json_answer(202, shape(records::job_accepted(), accepted));
    }
    // The time the submission took counts against the wait.
    const double left =
        *hold - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // With wait=5 and a submission of 1.2 s, 3.8 s are left. One that took 6 s leaves -1, which is
    // raised to 0 so that the engine is never given a negative time.
    JobRecord job = co_await c.ctx.engine->wait_stable(submitted.job.job_id, std::max(0.0, left),
                                                       submitted.job.state);
    co_return job_answer(job);
}

constexpr const char* kReadsBusy =
    "Túl sok egyidejű journal-lekérdezés; próbálja újra egy másodperc múlva";

// The answer of a journal query, made a part at a time on the reading thread: the same bytes
// as the whole array written at once. Used by one part at a time, never two at once.
struct JournalStream {
    // Of this size or a line more: small enough that a part costs little memory and time,
    // large enough that a long answer is not a flood of tiny chunks.
    static constexpr std::size_t kPart = 64 * 1024;
    // After an answer this long the freed heap is given back to the system: the allocator
    // would otherwise keep it for the process.
    static constexpr std::size_t kTrimAfter = 16 * 1024 * 1024;

    explicit JournalStream(const Journal& journal) : journal(journal) {}

    // A reference: the journal must outlive the stream, which may still be read after the handler
    // has returned.
    const Journal& journal;
    std::optional<std::string> from, to;
    std::optional<std::size_t> limit;
    bool newest_first = true;
    // Got from the engine before the first read. It is let go when the last part has been made, or
    // with the stream itself when the answer is given up earlier.
    std::shared_ptr<ReadTicket> ticket;
    std::unique_ptr<JournalReader> reader;
    // Entries written so far over all parts, not in the current one: both the limit and the commas
    // depend on that.
    std::size_t count = 0;
    // Bytes made so far over all parts; decides whether the heap is given back at the end.
    std::size_t sent = 0;
    // Set once the closing bracket is written. next_part must not be called after that: the reader
    // is null again, so the call would start a new array.
    bool finished = false;
    bool abandoned = false;

    // Makes the next piece of the array. Entries are appended until the piece reaches kPart, the
    // limit is met or the reader has no more; in the last two cases the bracket is closed. An
    // empty journal gives "[]" in one part.
    std::string next_part() {
        std::string out;
        // A null reader marks the first call. The reader is opened here and not in the handler, so
        // that opening it also happens on the reading thread. With a limit of 0 none is opened and
        // the part is just "[]".
        if (!reader) {
            out += '[';
            if (!limit || *limit > 0) reader = journal.reader(from, to, newest_first);
        }
        bool more = reader != nullptr;
        // One read may end before the part is full, so it is repeated while the reader reports
        // more. The limit is tested here as well as in the callback, so that no further read is
        // started once it is met.
        while (more && out.size() < kPart && !(limit && count >= *limit)) {
            more = reader->read([&](Json&& e) {
                // The comma goes before an entry, not after it. Since count runs on over the
                // parts, a later part begins with the comma that joins it to the one before, and
                // no comma is left before the closing bracket.
                if (count > 0) out += ',';
                out += dump_compact(shape(records::journal_entry_out(), e));
                ++count;
                // Tells the reader whether to go on. The size is tested after the entry is added,
                // so an entry is never cut in two.
                return out.size() < kPart && !(limit && count >= *limit);
            });
        }
        // When a part is full but the reader still reports more, the array stays open and the
        // reader keeps its place for the next call. That next part may turn out to hold nothing
        // but the bracket.
        if (!more || (limit && count >= *limit)) {
            out += ']';
            finished = true;
            // Let go here, when reading is over, and not when the client has taken the last bytes,
            // so a slow client does not hold up other reads.
            reader.reset();
            ticket.reset();
        }
        sent += out.size();
        // Measured on the whole answer, not on this part: 300 parts of 64 KiB come to about 19 MiB
        // and pass the 16 MiB mark, while 100 parts do not.
        if (finished && sent >= kTrimAfter) give_back_memory();
        return out;
    }
};

// Fills the table. The order of routes is the order in which handle_request tries them and in
// which openapi_document visits them.
std::vector<Route> build_routes() {
    std::vector<Route> routes;
    const ResponseDoc unauthorized{401, "Hiányzó vagy érvénytelen token",
                                   ref(records::detail_out())};
    const ResponseDoc invalid{422, "Sémahiba", ref(records::http_validation_error())};
    const ResponseDoc unknown_device{404, "Ismeretlen eszköz", ref(records::detail_out())};
    // A job that is not there, or not in a state the call can change, is the engine's refusal.
    const ResponseDoc no_job{404, "Nincs ilyen job", ref(records::engine_error_out())};

    routes.push_back(Route{
        .method = http::verb::get,
        .path = "/v1/health",
        .tag = "public",
        .operation_id = "health",
        .summary = "Állapot és eszközök kapcsolati állapota (token nélkül)",
        .needs_token = false,
        .responses = {{200, "Állapot", ref(records::health_out())}},
        .handler = [](Call& c) -> asio::awaitable<Answer> {
            // An object keyed by device id, so a caller looks a device up by name and not by
            // position.
            Json devices = Json::object();
            for (const auto& d : c.ctx.engine->drivers())
                devices[d->device().id] = d->device().contact_state();
            Json h{{"status", "ok"}, {"version", c.ctx.gateway_version}, {"devices", devices}};
            // The gateway's own faults that the answer tells: a journal that cannot be written
            // (changes wait for their lines meanwhile) and a job store that cannot (every new
            // job is refused meanwhile, a full disk most often).
            if (auto fault = c.ctx.engine->journal_fault()) {
                // The HTTP status stays 200 in a degraded state; a monitor has to read the
                // `status` field. The two faults are independent, and both keys can be present at
                // once.
                h["status"] = "degraded";
                h["journal"] = *fault;
            }
            if (auto fault = c.ctx.engine->store().write_fault()) {
                h["status"] = "degraded";
                h["store"] = *fault;
            }
            co_return json_answer(200, shape(records::health_out(), h));
        }});
    routes.push_back(
        Route{.method = http::verb::get,
              .path = "/v1/devices",
              .tag = "devices",
              .operation_id = "list_devices",
              .summary = "Az eszközök listája, konfigurációs sorrendben",
              .responses = {{200, "Eszközök", list_ref(records::device_out())}, unauthorized},
              .handler = [](Call& c) -> asio::awaitable<Answer> {
                  // The lambda may hold the Call by reference because list_answer runs it to the
                  // end before this coroutine returns.
                  co_return list_answer(c.ctx.engine->drivers(),
                                        [&](const auto& d) { return device_out(c.ctx, *d); });
              }});
    routes.push_back(Route{
        .method = http::verb::get,
        .path = "/v1/devices/{device_id}",
        .tag = "devices",
        .operation_id = "get_device",
        .summary = "Egy eszköz (id, default, sim, USB-sorozatszám vagy hwid alapján)",
        .responses = {{200, "Eszköz", ref(records::device_out())}, unauthorized, unknown_device},
        .handler = [](Call& c) -> asio::awaitable<Answer> {
            co_return json_answer(200, device_out(c.ctx, *c.device));
        }});

    // One row for each operation that differs only in path, texts, body record and Op; the loop
    // below turns the rows into routes.
    struct OpRoute {
        const char* suffix;
        const char* id;
        const char* summary;
        const Record& record;
        Op op;
    };
    // storno and refund take the same body record, so only the Op handed to the engine tells them
    // apart.
    const std::vector<OpRoute> ops{
        {"day/open", "day_open", "Napnyitás", records::day_open_request(), Op::DAY_OPEN},
        {"day/close", "day_close", "Napzárás (Z)", records::day_close_request(), Op::DAY_CLOSE},
        {"receipts", "receipt", "Nyugta", records::receipt_request(), Op::RECEIPT},
        {"storno", "storno", "Sztornó", records::storno_request(), Op::STORNO},
        {"refund", "refund", "Visszáru", records::storno_request(), Op::REFUND},
        {"cash-movements", "cash_movement", "Pénzbetét vagy -kivét",
         records::cash_movement_request(), Op::CASH_MOVEMENT},
        {"plu/sync", "plu_sync", "Árlista-szinkron", records::plu_sync_request(), Op::PLU_SYNC},
    };
    const std::vector<ResponseDoc> op_responses{
        {202, "A job elfogadva (wait nélkül)", ref(records::job_accepted())},
        {200, "A job stabil állapotban vagy lejárt a várakozás (wait-tel)",
         ref(records::job_out())},
        {400, "A job-motor elutasította", ref(records::engine_error_out())},
        unauthorized,
        unknown_device,
        {409, "REF_CONFLICT: a ref egy másik eszköz vagy művelet jobjához tartozik",
         ref(records::engine_error_out())},
        invalid};
    for (const auto& o : ops) {
        // Copied so that the handler can hold it by value: the rows are gone when this function
        // returns, while the handler lives on in the table. The body pointer is no such trouble,
        // since &o.record is the address of the record itself and not of the row.
        const Op op = o.op;
        routes.push_back(
            Route{.method = http::verb::post,
                  .path = std::string("/v1/devices/{device_id}/") + o.suffix,
                  .tag = "operations",
                  .operation_id = o.id,
                  .summary = o.summary,
                  .body = &o.record,
                  .query = {wait_field()},
                  .responses = op_responses,
                  .handler = [op](Call& c) -> asio::awaitable<Answer> { return submit(c, op); }});
    }

    routes.push_back(Route{.method = http::verb::get,
                           .path = "/v1/jobs/{job_id}",
                           .tag = "jobs",
                           .operation_id = "get_job",
                           .summary = "Egy job",
                           .responses = {{200, "Job", ref(records::job_out())},
                                         unauthorized,
                                         {404, "Nincs ilyen job", ref(records::detail_out())}},
                           .handler = [](Call& c) -> asio::awaitable<Answer> {
                               // Refers into the Call, which stays in place in handle_request's
                               // frame across the co_await.
                               const std::string& id = c.params["job_id"];
                               auto job = co_await c.ctx.engine->read_job(id);
                               // An unknown job is told by an empty result here and answered in
                               // the `detail` form. In confirm and cancel the engine throws
                               // instead, and the answer has the `error` and `message_hu` form.
                               if (!job) co_return detail(404, "Nincs ilyen job: " + id);
                               co_return job_answer(*job);
                           }});
    routes.push_back(Route{
        .method = http::verb::post,
        .path = "/v1/jobs/{job_id}/confirm",
        .tag = "jobs",
        .operation_id = "confirm_job",
        .summary = "Kezelői megerősítés (done vagy failed)",
        .body = &records::confirm_request(),
        .responses = {{200, "A megerősített job", ref(records::job_out())},
                      unauthorized,
                      no_job,
                      {409, "A job nem vár megerősítésre", ref(records::engine_error_out())},
                      invalid},
        .handler = [](Call& c) -> asio::awaitable<Answer> {
            // Named: GCC 12 destroys a temporary argument of a co_await twice.
            const std::string outcome = c.body["outcome"].get<std::string>();
            // Read without a test, so the validated body must hold the key even when the client
            // sent no note: get would throw on a null.
            const std::string note = c.body["note"].get<std::string>();
            JobRecord job = co_await c.ctx.engine->confirm_async(c.params["job_id"], outcome, note);
            co_return job_answer(job);
        }});
    routes.push_back(
        Route{.method = http::verb::post,
              .path = "/v1/jobs/{job_id}/cancel",
              .tag = "jobs",
              .operation_id = "cancel_job",
              .summary = "Sorban álló job törlése",
              .responses = {{200, "A törölt job", ref(records::job_out())},
                            unauthorized,
                            no_job,
                            {409, "A job már nem törölhető", ref(records::engine_error_out())}},
              .handler = [](Call& c) -> asio::awaitable<Answer> {
                  // No check of the job's state here: the engine's exception for an unknown job or
                  // one that can no longer be cancelled becomes the 404 or 409.
                  JobRecord job = co_await c.ctx.engine->cancel_async(c.params["job_id"]);
                  co_return job_answer(job);
              }});

    Field order = query_field("order", Kind::Choice, "asc: időrend, desc: legújabb elöl");
    order.choices = {"asc", "desc"};
    // Not put into the query of a request that leaves `order` out, since only values that were
    // sent are stored there. The handler names "desc" again for that case, and the two must agree.
    order.default_value = "desc";
    Field limit = query_field("limit", Kind::Integer, "Legfeljebb ennyi sor (1–10000)");
    limit.ge = 1;
    limit.le = 10000;
    routes.push_back(Route{
        .method = http::verb::get,
        .path = "/v1/journal",
        .tag = "journal",
        .operation_id = "query_journal",
        .summary = "A fiskális journal sorai",
        .query = {query_field("from", Kind::Text, "Első nap, ÉÉÉÉ-HH-NN"),
                  query_field("to", Kind::Text, "Utolsó nap, ÉÉÉÉ-HH-NN"), order, limit},
        .responses = {{200, "Journal-sorok", list_ref(records::journal_entry_out())},
                      unauthorized,
                      invalid,
                      {503, "Túl sok egyidejű journal-lekérdezés (Retry-After)",
                       ref(records::detail_out())}},
        .handler = [](Call& c) -> asio::awaitable<Answer> {
            // Shared, because the part function and `more` both hold it and are used after this
            // handler has returned. The last of them to go frees the reader and the ticket.
            auto stream = std::make_shared<JournalStream>(c.ctx.engine->journal());
            if (c.query.contains("from")) stream->from = c.query["from"].get<std::string>();
            if (c.query.contains("to")) stream->to = c.query["to"].get<std::string>();
            if (c.query.contains("limit")) stream->limit = c.query["limit"].get<std::size_t>();
            // Validation lets only the listed choices through, so anything other than "asc" means
            // newest first.
            stream->newest_first = c.query.value("order", std::string("desc")) != "asc";
            // A read with a limit or days takes a bounded part of the journal: it never waits
            // behind whole-journal reads.
            const ReadLane lane =
                stream->limit || stream->from || stream->to ? ReadLane::bounded : ReadLane::whole;
            // Asked for before anything is read, so that a request too many is refused at once. A
            // null ticket means there is no place, answered with 503 and a wish to be asked again
            // after a second.
            stream->ticket = c.ctx.engine->open_read(lane);
            if (!stream->ticket) {
                Answer busy = detail(503, kReadsBusy);
                busy.headers.emplace_back("Retry-After", "1");
                co_return busy;
            }
            // Read, shaped and written out aside, a part at a time: however much it reads, the
            // loop goes on, other reads run between its parts, and its memory is a part's.
            // Named: GCC 12 destroys a temporary argument of a co_await twice.
            JobEngine* engine = c.ctx.engine;
            // Holds the stream by shared pointer and nothing of the Call, since it is run again
            // for later parts when the Call no longer exists.
            const std::function<std::string()> part = [stream] { return stream->next_part(); };
            const std::function<bool()> gone = c.gone;
            // The first part is made before the Answer is, so a client that leaves during it can
            // still be met with a dropped answer, and a short journal goes out whole without
            // `more`.
            std::string first;
            try {
                first = co_await engine->read_aside(part, lane, gone);
            } catch (const ReadAbandoned&) {
                first.clear();
                stream->abandoned = true;
            }
            // Nobody is left to read an answer: `drop` marks it as such, and 499 is not a
            // registered HTTP status but a common mark for a client that closed the request.
            if (stream->abandoned) {
                Answer dropped;
                dropped.status = 499;
                dropped.drop = true;
                co_return dropped;
            }
            Answer answer{200, "application/json", std::move(first), {}};
            if (stream->finished) co_return answer;
            // Captures by value what it needs from the Call. It is a coroutine, and its captures
            // live in the function object, so answer.more must stay in place while one of its
            // results is being awaited.
            answer.more = [engine, stream, part, gone,
                           lane]() -> asio::awaitable<std::optional<std::string>> {
                // An empty optional ends the answer. The test also keeps next_part from being
                // called after the closing bracket, which would begin a second array.
                if (stream->finished) co_return std::nullopt;
                std::string next = co_await engine->read_aside(part, lane, gone);
                co_return next;
            };
            co_return answer;
        }});
    routes.push_back(Route{
        .method = http::verb::post,
        .path = "/v1/devices/{device_id}/faults",
        .tag = "sim",
        .operation_id = "inject_fault",
        .summary = "Hibainjektálás szimulátor-eszközön",
        .body = &records::sim_fault_request(),
        .responses = {{204, "A következő count művelet ezzel a hibával bukik", nullptr},
                      {400, "Nem sim-brandű eszköz", ref(records::detail_out())},
                      unauthorized,
                      unknown_device,
                      invalid},
        .handler = [](Call& c) -> asio::awaitable<Answer> {
            // The brand is only a text in the descriptor; the cast below shows whether the object
            // really is a simulator. Both must hold before the pointer is used.
            if (c.device->device().brand != "sim")
                co_return detail(400, "Hibainjektálás csak sim-brandű eszközön engedélyezett");
            auto code = error_code_from_string(c.body["error"].get<std::string>());
            auto* sim = dynamic_cast<SimDriver*>(c.device);
            if (!code || !sim)
                co_return detail(400, "Hibainjektálás csak sim-brandű eszközön engedélyezett");
            sim->inject_fault(*code, c.body["count"].get<int>());
            co_return Answer{204, "", "", {}};
        }});

    // Makes the route of an HTML page: open without a token and left out of the OpenAPI document.
    // The handler is a coroutine that reads the captured `html`, which works because the function
    // object stays in the static table. The page's script and style rules travel in the
    // Content-Security-Policy header.
    auto page = [](std::string path, std::string id, const std::string& (*html)()) {
        return Route{.method = http::verb::get,
                     .path = std::move(path),
                     .tag = "docs",
                     .operation_id = std::move(id),
                     .needs_token = false,
                     .handler = [html](Call&) -> asio::awaitable<Answer> {
                         co_return Answer{200,
                                          "text/html; charset=utf-8",
                                          html(),
                                          {{"Content-Security-Policy", docs_csp()}}};
                     },
                     .in_schema = false};
    };
    routes.push_back(page("/docs", "docs", &docs_html));
    routes.push_back(page("/redoc", "redoc", &redoc_html));
    routes.push_back(Route{.method = http::verb::get,
                           .path = "/openapi.json",
                           .tag = "docs",
                           .operation_id = "openapi",
                           .needs_token = false,
                           .handler = [](Call& c) -> asio::awaitable<Answer> {
                               // Built anew for each request from the table and the service's
                               // info; nothing is cached.
                               co_return json_answer(200, openapi_document(c.ctx.info));
                           },
                           .in_schema = false});
    return routes;
}

// Built by the first caller, once even when several threads arrive together. It never changes
// after that, so handle_request may keep a pointer to a route while it is suspended.
const std::vector<Route>& routes() {
    static const std::vector<Route> r = build_routes();
    return r;
}

// Compares part by part. The template /v1/jobs/{job_id} and the parts v1, jobs, a%20b give job_id
// "a b". Literal parts must be equal to the letter and are not decoded. `params` is written only
// on a full match, and an empty part does match a placeholder.
bool match(const Route& route, const std::vector<std::string>& parts,
           std::map<std::string, std::string>& params) {
    const auto tpl = split_path(route.path);
    if (tpl.size() != parts.size()) return false;
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        if (tpl[i].size() > 2 && tpl[i].front() == '{' && tpl[i].back() == '}') {
            // Decoded after the path was split, so an encoded slash (%2F) inside an identifier
            // stays part of it and does not make a further part.
            found[tpl[i].substr(1, tpl[i].size() - 2)] = percent_decode(parts[i], false);
        } else if (tpl[i] != parts[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

// A request without the header counts as JSON. Parameters after the semicolon and letter case do
// not matter: "Application/JSON; charset=utf-8" passes, as does "application/problem+json", while
// "text/json" does not.
bool is_json_content(const HttpRequest& req) {
    auto it = req.find(http::field::content_type);
    if (it == req.end()) return true;
    const std::string value = lower(trim(std::string_view(it->value().data(), it->value().size())));
    const std::string media = trim(value.substr(0, value.find(';')));
    return media == "application/json" ||
           (media.starts_with("application/") && media.ends_with("+json"));
}

// Returns nothing when the token is right, otherwise the 401 to send. The scheme name is compared
// to the letter, so "bearer x" is refused as a bad header.
std::optional<Answer> bearer_check(const ServiceContext& ctx, const HttpRequest& req) {
    std::string_view header;
    auto it = req.find(http::field::authorization);
    if (it != req.end()) header = std::string_view(it->value().data(), it->value().size());
    // HTTP drops the blank after a bare "Bearer "; what is left is a scheme with an empty token.
    if (!header.starts_with("Bearer ") && header != "Bearer") {
        Answer a = detail(401, "Hiányzó vagy hibás Authorization-fejléc");
        a.headers.emplace_back("WWW-Authenticate", "Bearer");
        return a;
    }
    // "Bearer " is 7 characters. A bare "Bearer" has only 6, and substr(7) would throw on it; the
    // min makes it an empty token instead.
    if (!token_matches(trim(header.substr(std::min<std::size_t>(7, header.size()))),
                       ctx.auth_token)) {
        Answer a = detail(401, "Érvénytelen Bearer-token");
        a.headers.emplace_back("WWW-Authenticate", "Bearer");
        return a;
    }
    return std::nullopt;
}

// The refusal of a body that is not JSON or passes a bound, pointing at the byte where.
Problem body_problem(const BoundedReadError& error) {
    // An error at byte 17 gives the location ["body", 17].
    const Json loc = Json::array({"body", error.offset});
    switch (error.bound) {
        case JsonBound::depth:
            return Problem{
                "json_too_deep", loc,
                "JSON nested deeper than " + std::to_string(kBodyBounds.max_depth) + " levels",
                Json::object(), Json{{"max_depth", kBodyBounds.max_depth}}};
        case JsonBound::members:
            return Problem{"json_too_many_members", loc,
                           "JSON object with more than " + std::to_string(kBodyBounds.max_members) +
                               " members",
                           Json::object(), Json{{"max_members", kBodyBounds.max_members}}};
        case JsonBound::tokens:
            return Problem{"json_too_many_tokens", loc,
                           "JSON text with more than " + std::to_string(kBodyBounds.max_tokens) +
                               " values, names and brackets",
                           Json::object(), Json{{"max_tokens", kBodyBounds.max_tokens}}};
        // Takes in every other bound, so an abandoned read must be sorted out by the caller first,
        // or it would be reported as bad JSON.
        default:
            return Problem{"json_invalid", loc, "JSON decode error", Json::object(),
                           Json{{"error", error.reason}}};
    }
}

}  // namespace

// Tries the word "default", then the exact id, then "sim", then the USB serial or hwid; the first
// hit in configured order wins. A device whose own id is "sim" is therefore found before the brand
// is looked at. The returned pointer belongs to the engine. `refusal` may be null when the caller
// wants no answer text.
Driver* resolve_device_id(const ServiceContext& ctx, const std::string& device_id,
                          Answer* refusal) {
    const auto& drivers = ctx.engine->drivers();
    if (device_id == "default") {
        if (drivers.empty()) {
            if (refusal) *refusal = detail(404, "Nincs konfigurált eszköz");
            return nullptr;
        }
        return drivers.front().get();
    }
    for (const auto& d : drivers)
        if (d->device().id == device_id) return d.get();
    // From here on blanks and letter case are ignored; "default" and the ids above must match
    // exactly.
    const std::string wanted = lower(trim(device_id));
    if (wanted == "sim") {
        for (const auto& d : drivers)
            if (d->device().brand == "sim") return d.get();
    }
    // Without this test an identifier of blanks would match a device whose serial is an empty
    // text.
    if (!wanted.empty()) {
        for (const auto& d : drivers) {
            const Json& conn = d->device().connection;
            for (const char* key : {"usb_serial", "hwid"}) {
                if (conn.is_object() && conn.contains(key) && conn[key].is_string() &&
                    lower(trim(conn[key].get<std::string>())) == wanted)
                    return d.get();
            }
        }
    }
    if (refusal) *refusal = detail(404, "Ismeretlen eszköz: " + device_id);
    return nullptr;
}

asio::awaitable<Answer> handle_request(ServiceContext& ctx, const HttpRequest& req) {
    // An empty function stands for "not known", so such a request is not dropped for a client that
    // has left. The coroutine keeps references to ctx and req, so both must live until it is done.
    return handle_request(ctx, req, {});
}

asio::awaitable<Answer> handle_request(ServiceContext& ctx, const HttpRequest& req,
                                       std::function<bool()> client_gone) {
    // Split at the first question mark: "/v1/journal?limit=5" gives the path "/v1/journal" and the
    // query text "limit=5". Without one, the whole target is the path.
    const std::string_view target(req.target().data(), req.target().size());
    const auto qpos = target.find('?');
    const std::string path(target.substr(0, qpos));
    const std::string query_text(qpos == std::string_view::npos ? std::string_view{}
                                                                : target.substr(qpos + 1));
    const auto parts = split_path(path);

    const Route* route = nullptr;
    std::map<std::string, std::string> params;
    std::vector<std::string> allowed;
    for (const auto& r : routes()) {
        std::map<std::string, std::string> p;
        if (!match(r, parts, p)) continue;
        // A path that fits with another method is noted and the search goes on, since a later
        // route may have the same path with the right method. The notes make the difference
        // between 405 with an Allow header and a plain 404.
        if (r.method == req.method()) {
            route = &r;
            params = std::move(p);
            break;
        }
        allowed.emplace_back(http::to_string(r.method));
    }
    if (!route) {
        if (allowed.empty()) co_return detail(404, "Not Found");
        Answer a = detail(405, "Method Not Allowed");
        std::string allow;
        for (const auto& m : allowed) allow += (allow.empty() ? "" : ", ") + m;
        a.headers.emplace_back("Allow", allow);
        co_return a;
    }

    // 1. A body declared as JSON that is not JSON.
    Json body_input;
    // Tells an absent body from one that holds JSON null: the first is reported as missing in step
    // 4, the second is validated like any other value.
    bool body_present = false;
    // Done ahead of the token check, so a malformed body is answered with 422 even when the token
    // is wrong too. Moving the steps changes which refusal a client sees.
    if (route->body) {
        if (is_json_content(req)) {
            if (!req.body().empty()) {
                BoundedReadError error;
                if (auto value = read_bounded(req.body(), kBodyBounds, error, client_gone)) {
                    body_input = std::move(*value);
                    body_present = true;
                } else if (error.bound == JsonBound::abandoned) {
                    // The read was given up because the client has left; no problem list is made
                    // for it.
                    Answer dropped;
                    dropped.status = 499;
                    dropped.drop = true;
                    co_return dropped;
                } else {
                    co_return problems_answer({body_problem(error)});
                }
            }
        } else {
            // Not parsed, even if the text happens to be JSON: it goes to validation as one JSON
            // string and is judged there against the route's record.
            body_input = req.body();
            body_present = true;
        }
    }

    // 2. The bearer token.
    if (route->needs_token) {
        if (auto refusal = bearer_check(ctx, req)) co_return *refusal;
    }

    Call call{ctx, req, path, std::move(params)};
    call.gone = client_gone;

    // 3. The device identifier.
    if (call.params.contains("device_id")) {
        // An unknown device ends the request before query and body are validated, so it gives 404
        // even when the body has faults as well.
        Answer refusal;
        call.device = resolve_device_id(ctx, call.params["device_id"], &refusal);
        if (!call.device) co_return refusal;
    }

    // 4. Query and body against their records, all problems at once.
    std::vector<Problem> problems;
    if (!route->query.empty()) {
        // Only the names the route declares are looked up; other parameters are ignored without a
        // message.
        const auto q = parse_query(query_text);
        for (const auto& f : route->query) {
            auto [b, e] = q.equal_range(f.name);
            if (b == e) continue;
            // A parameter sent more than once counts once, with the last entry of its range. prev
            // is allowed here because an empty range was skipped above.
            auto last = std::prev(e);
            Json v = validate_query_value(f, last->second, problems);
            // A null result is not stored, so a handler that finds a key can read its value at
            // once.
            if (!v.is_null()) call.query[f.name] = v;
        }
    }
    if (route->body) {
        if (!body_present) {
            add_problem(problems, Problem{"missing", Json::array({"body"}), "Field required",
                                          nullptr, nullptr});
        } else {
            call.body = validate(*route->body, body_input, Json::array({"body"}), problems);
        }
    }
    // Checked only after query and body are both through, so one 422 lists the faults of both.
    if (!problems.empty()) co_return problems_answer(problems);

    // 5. The route's own checks and the engine's.
    unsigned status = 400;
    std::string code, message;
    try {
        // Awaited inside the try, because a handler's exceptions come out when it is awaited, not
        // when it is called. Exceptions of other kinds pass on to the caller of handle_request.
        co_return co_await route->handler(call);
    } catch (const NotFoundError& e) {
        status = 404;
        code = to_string(e.code());
        message = e.what();
    } catch (const ConflictError& e) {
        status = 409;
        code = to_string(e.code());
        message = e.what();
    } catch (const ValidationError& e) {
        code = to_string(e.code());
        message = e.what();
    }
    // Only refusals thrown by the handler get this far; the answers of the earlier steps return
    // without this line in the log.
    log().warning(
        "request.rejected",
        Json{{"path", path}, {"status", status}, {"error_code", code}, {"reason", message}});
    co_return json_answer(status, Json{{"error", code}, {"message_hu", message}});
}

// Describes the routes of the table, apart from those with in_schema off, together with the
// schemas they refer to.
Json openapi_document(const ApiInfo& info) {
    Json paths = Json::object();
    for (const auto& r : routes()) {
        if (!r.in_schema) continue;
        Json op = Json::object();
        op["tags"] = Json::array({r.tag});
        op["summary"] = r.summary;
        op["operationId"] = r.operation_id;
        Json parameters = Json::array();
        // Path parameters are taken from the template itself, so they need no declaration:
        // "/v1/jobs/{job_id}" yields one required text parameter named job_id.
        for (const auto& seg : split_path(r.path)) {
            if (seg.size() > 2 && seg.front() == '{') {
                const std::string name = seg.substr(1, seg.size() - 2);
                parameters.push_back(Json{{"name", name},
                                          {"in", "path"},
                                          {"required", true},
                                          {"schema", Json{{"type", "string"}, {"title", name}}}});
            }
        }
        for (const auto& f : r.query) {
            Json p{
                {"name", f.name}, {"in", "query"}, {"required", false}, {"schema", json_schema(f)}};
            if (!f.description.empty()) p["description"] = f.description;
            parameters.push_back(p);
        }
        if (!parameters.empty()) op["parameters"] = parameters;
        if (r.body) {
            op["requestBody"] =
                Json{{"required", true},
                     {"content", Json{{"application/json", Json{{"schema", ref(*r.body)}}}}}};
        }
        // Beside the route's own answers, those of the server: the body cap (on every route,
        // one that takes no body included: the server refuses a body too large before it
        // knows the route), the header cap, and the plain-text answer of an unexpected failure.
        std::vector<ResponseDoc> answers = r.responses;
        answers.push_back(
            {413, "A törzs nagyobb 1 MiB-nál (1 048 576 bájtnál); pontosan 1 MiB még elfogadott",
             ref(records::detail_out())});
        answers.push_back({431, "A kérés sora és fejlécei együtt nagyobbak 16 KiB-nál",
                           ref(records::detail_out())});
        // Keyed by status, so a second answer with the same status replaces the first, and an
        // entry for 413 or 431 in a route would be overwritten by the ones added above.
        Json responses = Json::object();
        for (const auto& resp : answers) {
            Json rj{{"description", resp.description}};
            // An answer without a body, such as the 204 of the fault injection, gets a description
            // but no content.
            if (!resp.schema.is_null())
                rj["content"] = Json{{"application/json", Json{{"schema", resp.schema}}}};
            responses[std::to_string(resp.status)] = rj;
        }
        responses["500"] =
            Json{{"description", "Váratlan belső hiba (például a job-tár nem írható)"},
                 {"content", Json{{"text/plain", Json{{"schema", Json{{"type", "string"}}}}}}}};
        op["responses"] = responses;
        // Said on every operation, the token-free ones included, so that none is open by
        // omission.
        op["security"] =
            r.needs_token ? Json::array({Json{{"HTTPBearer", Json::array()}}}) : Json::array();
        std::string method(http::to_string(r.method));
        // Routes that share a path land in the same object under their methods. OpenAPI wants the
        // method names in lower case, so GET becomes "get".
        paths[r.path][lower(method)] = op;
    }
    // The targets of the references made by ref(): choice sets as text enums and records as
    // objects, in one common set of names.
    Json schemas = Json::object();
    for (const auto& set : choice_sets())
        schemas[set.name] = Json{{"type", "string"}, {"title", set.name}, {"enum", *set.values}};
    for (const Record* rec : all_records()) schemas[rec->name] = json_schema(*rec);
    Json doc = Json::object();
    doc["openapi"] = "3.1.0";
    doc["info"] =
        Json{{"title", info.title}, {"description", info.description}, {"version", info.version}};
    // Relative: the gateway that serves this document, at whatever address it was reached.
    doc["servers"] =
        Json::array({Json{{"url", "/"}, {"description", "Ez a gateway (ahonnan a leírás jött)"}}});
    // The default for the whole document; an operation's own `security` replaces it, and an empty
    // list there means that no token is needed.
    doc["security"] = Json::array({Json{{"HTTPBearer", Json::array()}}});
    doc["paths"] = paths;
    doc["components"] = Json{
        {"schemas", schemas},
        {"securitySchemes", Json{{"HTTPBearer", Json{{"type", "http"}, {"scheme", "bearer"}}}}}};
    doc["tags"] = Json::array();
    // Lists the tags in this order. "docs" is not among them because the routes that carry it are
    // left out of the paths; a new tag in the table has to be added here by hand.
    for (const char* t : {"public", "devices", "operations", "jobs", "journal", "sim"})
        doc["tags"].push_back(Json{{"name", t}});
    return doc;
}

}  // namespace rg::api
