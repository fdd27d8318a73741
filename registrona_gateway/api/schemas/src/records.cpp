/*
 * Declares the API's records as tables of fields and interprets those tables in three ways.
 * validate() walks a record's fields over untrusted JSON, collecting problems and building a
 * shaped copy; shape() fills an answer's declared members without checking them; json_schema()
 * turns the same fields into schema text. Records refer to each other by pointer, and nested ones
 * are handled by recursion through validate_value() and shape_value(), while schemas only name
 * them. Records and value sets are function-local statics, built on first use and constant
 * afterwards, so those pointers stay valid. Problems pass through add_problem(), which keeps the
 * list capped.
 */
#include "rg/api/records.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rg/driver.hpp"
#include "rg/job_state.hpp"
#include "rg/vat.hpp"

namespace rg::api {

namespace {

// Builders that keep the declarations below one line per field.
Field text(std::string name) { return Field{.name = std::move(name), .kind = Kind::Text}; }
Field integer(std::string name) { return Field{.name = std::move(name), .kind = Kind::Integer}; }
Field number(std::string name) { return Field{.name = std::move(name), .kind = Kind::Number}; }
Field boolean(std::string name) { return Field{.name = std::move(name), .kind = Kind::Boolean}; }
Field object(std::string name) { return Field{.name = std::move(name), .kind = Kind::Object}; }
// Copies the values into the field. The set name decides two things later: with one, the schema is
// a `$ref` and a bad value gives an `enum` problem; without one, the values are listed inline and
// the problem is `literal_error`.
Field choice(std::string name, const std::vector<std::string>& values, std::string set = {}) {
    return Field{.name = std::move(name),
                 .kind = Kind::Choice,
                 .choices = values,
                 .choice_set = std::move(set)};
}
// Keeps only the address of the record, so it must outlive the field. The static records below do;
// a temporary would leave a dangling pointer.
Field record(std::string name, const Record& r) {
    return Field{.name = std::move(name), .kind = Kind::Record, .record = &r};
}
// The record pointer here describes the items; item_kind tells validate_value() and shape_value()
// to use it for them.
Field list_of(std::string name, const Record& r) {
    return Field{
        .name = std::move(name), .kind = Kind::List, .record = &r, .item_kind = Kind::Record};
}
Field list_of_text(std::string name) {
    return Field{.name = std::move(name), .kind = Kind::List, .item_kind = Kind::Text};
}

// Optional is not the same as nullable: an absent member takes the default, but an explicit null
// is still checked against the kind. For example `"note": null` in a ConfirmRequest gives
// `string_type`, while leaving it out gives an empty text.
Field opt(Field f, Json def = nullptr) {
    f.required = false;
    f.default_value = std::move(def);
    return f;
}
// A member that only some answers carry: absent, it is left out rather than written as null.
Field when_present(Field f) {
    f.required = false;
    f.omitted_when_absent = true;
    return f;
}
// Makes the field optional too, with null as its default. Because it goes through opt(), it
// replaces a default set earlier, so it belongs inside an opt() that gives another default, not
// around it.
Field nullable(Field f) {
    f.nullable = true;
    return opt(std::move(f));
}
// Sets both bounds at once, so leaving out `hi` clears an upper bound set before. The unit depends
// on the kind: characters for texts, items for lists.
Field len(Field f, std::optional<std::size_t> lo, std::optional<std::size_t> hi = std::nullopt) {
    f.min_length = lo;
    f.max_length = hi;
    return f;
}
// Strict bound, so the value itself is refused; ge() and le() accept theirs. The bounds combine,
// as in a quantity above 0 and up to kMaxQty.
Field gt(Field f, double v) {
    f.gt = v;
    return f;
}
Field ge(Field f, double v) {
    f.ge = v;
    return f;
}
Field le(Field f, double v) {
    f.le = v;
    return f;
}
// Shared by the requests that carry a ref, so its limits of 1 to 64 characters are changed in one
// place.
Field ref_field() { return len(text("ref"), 1, 64); }

// What any register can take, so that no sum or rounding of valid input can overflow and no
// list is longer than a document a register prints: nine-digit forint amounts, quantities up
// to a million, and bounded line, payment and price-list counts.
constexpr double kMaxAmount = 999'999'999;
// With these limits the largest line is 999,999,999 × 1,000,000, just under 1e15, and a thousand
// such lines stay under 1e18. Both fit a long long, whose limit is about 9.2e18. Raising a limit
// means checking this sum again.
constexpr double kMaxQty = 1'000'000;
constexpr std::size_t kMaxReceiptLines = 1000;
constexpr std::size_t kMaxPaymentParts = 20;
constexpr std::size_t kMaxPluItems = 10000;

// A register prints no line and no total beyond what it prints as an amount. The K10 declares
// five digits for a unit price (its own limit, checked by the engine per device); the other
// registers declare none, and the bound is the nine digits the API allows any amount.
constexpr double kMaxLineTotal = kMaxAmount;
constexpr double kMaxReceiptTotal = kMaxAmount;
// `meta` is kept with the job and in every journal line that carries the payload.
constexpr std::size_t kMaxMetaBytes = 16 * 1024;

// Sets only the upper bound. The lower one is left to the declaration, which adds ge 0 where zero
// makes sense and gt 0 where it does not; without either, negative amounts would pass.
Field amount(std::string name) { return le(integer(std::move(name)), kMaxAmount); }

Field describe(Field f, std::string d) {
    f.description = std::move(d);
    return f;
}

}  // namespace

// Listed by hand, unlike the sets below that come from enumerations. The order shows in the schema
// and in the text of the `enum` problem.
const std::vector<std::string>& payment_methods() {
    static const std::vector<std::string> v{"CASH",      "CARD",      "VOUCHER_1", "VOUCHER_2",
                                            "VOUCHER_3", "VOUCHER_4", "VOUCHER_5", "VOUCHER_6",
                                            "VOUCHER_7", "VOUCHER_8"};
    return v;
}
namespace {

// The texts of an enumeration in its declaration order, so that the API cannot offer a value
// the gateway does not know, nor miss one it does.
template <class Values>
std::vector<std::string> texts_of(const Values& values) {
    std::vector<std::string> out;
    // to_string is chosen by the element's type, so the same template serves each of the
    // enumerations below, provided it has such an overload.
    for (const auto& v : values) out.emplace_back(to_string(v));
    return out;
}

}  // namespace

const std::vector<std::string>& vat_codes() {
    static const std::vector<std::string> v = texts_of(ALL_VAT_CODES);
    return v;
}
const std::vector<std::string>& error_codes() {
    static const std::vector<std::string> v = texts_of(ALL_ERROR_CODES);
    return v;
}
const std::vector<std::string>& refusal_codes() {
    static const std::vector<std::string> v = texts_of(ALL_REFUSAL_CODES);
    return v;
}
const std::vector<std::string>& operator_action_codes() {
    static const std::vector<std::string> v = texts_of(ALL_OPERATOR_ACTION_CODES);
    return v;
}
const std::vector<std::string>& job_states() {
    static const std::vector<std::string> v = texts_of(ALL_JOB_STATES);
    return v;
}

const std::vector<ChoiceSet>& choice_sets() {
    // Each name must equal the one the fields pass to choice(), because kind_schema() writes that
    // name into `$ref`. The value pointers lead to function-local statics and so stay valid.
    static const std::vector<ChoiceSet> v{{"PaymentMethod", &payment_methods()},
                                          {"VatCode", &vat_codes()},
                                          {"ErrorCode", &error_codes()},
                                          {"RefusalCode", &refusal_codes()},
                                          {"OperatorActionCode", &operator_action_codes()},
                                          {"JobState", &job_states()}};
    return v;
}

namespace {

// The limit of 16 × 1024 = 16384 bytes is measured on the value written out compact, so whitespace
// in the request does not count towards it.
Field meta_field() {
    Field f = object("meta");
    f.max_bytes = kMaxMetaBytes;
    return f;
}

// Reports a computed value in the form check_number_bounds() uses for a sent one: same type, same
// `ctx` key. The value is rounded to a whole number for the answer, so 1000000000.4 is shown as
// 1000000000; one too large for a long long stays a double, because casting it would be undefined.
void add_bound_problem(std::vector<Problem>& problems, const Json& loc, const std::string& what,
                       double value, double bound) {
    add_problem(problems,
                Problem{"less_than_equal", loc,
                        what + " should be less than or equal to " +
                            std::to_string(static_cast<long long>(bound)),
                        std::round(value) < 9.0e18 ? Json(static_cast<long long>(std::round(value)))
                                                   : Json(value),
                        Json{{"le", static_cast<long long>(bound)}}});
}

// Each line (unit price times quantity, before its discount, as a register prints it first)
// and the receipt's total (the lines after their discounts) fit what a register prints.
void check_totals(const Json& shaped, const Json& loc, std::vector<Problem>& problems) {
    // Works on the shaped record, so an item sent without `qty` already has its default of 1.0
    // here.
    auto items = shaped.find("items");
    // A storno sent without items holds null at this place, and there is nothing to add up.
    if (items == shaped.end() || !items->is_array()) return;
    Json items_loc = loc;
    items_loc.push_back("items");
    double total = 0;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Json& item = (*items)[i];
        if (!item.is_object()) return;
        auto price = item.find("gross_unit_price");
        auto qty = item.find("qty");
        if (price == item.end() || !price->is_number() || qty == item.end() || !qty->is_number())
            return;
        // A price of 1000 with a quantity of 2.5 makes a line of 2500; with a discount of 10
        // percent it adds 2250 to the total.
        const double line = price->get<double>() * qty->get<double>();
        // Tested before the discount on purpose of the printed line: 500,000,000 × 3 is refused
        // even with a discount of 50 percent, although the 750,000,000 left would fit the total.
        // The loop goes on, so further lines are reported too.
        if (line > kMaxLineTotal) {
            Json at = items_loc;
            at.push_back(i);
            add_bound_problem(problems, at, "Line total (gross_unit_price × qty)", line,
                              kMaxLineTotal);
        }
        double discounted = line;
        if (auto d = item.find("discount_pct"); d != item.end() && d->is_number())
            discounted = line * (1.0 - d->get<double>() / 100.0);
        total += discounted;
    }
    // Lines that fit one by one can still fail together: two of 600,000,000 make 1,200,000,000.
    // The problem points at the list, since no single item is to blame. A total of exactly
    // 999,999,999 passes.
    if (total > kMaxReceiptTotal)
        add_bound_problem(problems, items_loc, "Receipt total", total, kMaxReceiptTotal);
}

}  // namespace

namespace records {

// The wrappers apply from the inside out; the bounds added around nullable() leave its null
// default alone. A null discount skips the range 0 to 100, because validate() accepts null before
// it looks at the value.
const Record& receipt_item() {
    static const Record r{
        "ReceiptItem",
        {len(text("name"), 1, 200), opt(le(gt(number("qty"), 0), kMaxQty), 1.0),
         ge(amount("gross_unit_price"), 0), choice("vat_code", vat_codes(), "VatCode"),
         le(ge(nullable(number("discount_pct")), 0), 100)},
        "Egy bizonylatsor."};
    return r;
}
// A null amount is a value with its own meaning here, not an error, so it must stay distinct from
// 0, which is also accepted.
const Record& payment_part() {
    static const Record r{
        "PaymentPart",
        {choice("method", payment_methods(), "PaymentMethod"),
         describe(ge(nullable(amount("amount")), 0), "null: a végösszeg fennmaradó része")},
        "A fizetés egy része."};
    return r;
}
// Only the name is required. The other parts default to an empty text, so readers of the shaped
// record find a string there and not null.
const Record& customer_block() {
    static const Record r{
        "CustomerBlock",
        {text("name"), opt(text("zip"), ""), opt(text("city"), ""), opt(text("street"), ""),
         opt(text("street_type"), ""), opt(text("number"), "")},
        "A vevő neve és címe."};
    return r;
}
// Field rules run first, then check_totals on the shaped result. An absent customer becomes null
// and an absent meta becomes an empty object; both keys are therefore present in the shaped
// record.
const Record& receipt_request() {
    static const Record r{
        "ReceiptRequest",
        {describe(ref_field(), "Idempotencia-kulcs, minden jobra egyedi"),
         len(list_of("items", receipt_item()), 1, kMaxReceiptLines),
         len(list_of("payments", payment_part()), 1, kMaxPaymentParts),
         nullable(record("customer", customer_block())), opt(meta_field(), Json::object())},
        "Nyugta.",
        &check_totals};
    return r;
}
const Record& day_open_request() {
    static const Record r{
        "DayOpenRequest",
        {ref_field(), describe(ge(amount("float_amount"), 0), "A fiókba tett váltópénz")},
        "Napnyitás."};
    return r;
}
const Record& day_close_request() {
    static const Record r{"DayCloseRequest", {ref_field()}, "Napzárás (Z)."};
    return r;
}
// Each of the four members may be absent or null, so an empty object passes as a reference. The
// shaped record still has all four keys, with null where nothing was sent.
const Record& original_receipt_ref() {
    static const Record r{
        "OriginalReceiptRef",
        {nullable(integer("z_no")), nullable(integer("receipt_no")),
         describe(nullable(text("date")), "ÉÉÉÉ-HH-NN"), nullable(text("ap_number"))},
        "Az eredeti bizonylat, amelyre a sztornó vagy visszáru hivatkozik."};
    return r;
}
// Unlike a receipt, this needs the customer block, while items and payments may be absent, null or
// empty. Lists that are sent keep the receipt's upper limits, and the same totals rule applies to
// them.
const Record& storno_request() {
    static const Record r{
        "StornoRequest",
        {ref_field(), record("original", original_receipt_ref()), opt(integer("reason_code"), 8),
         record("customer", customer_block()),
         nullable(len(list_of("items", receipt_item()), std::nullopt, kMaxReceiptLines)),
         nullable(len(list_of("payments", payment_part()), std::nullopt, kMaxPaymentParts))},
        "Sztornó vagy visszáru.",
        &check_totals};
    return r;
}
// Both choices are given without a set name, so they appear inline in the schema. The amount must
// be above zero: the direction carries the sign.
const Record& cash_movement_request() {
    static const Record r{
        "CashMovementRequest",
        {ref_field(), choice("direction", {"in", "out"}),
         choice("reason_code", {"FLOAT", "SKIM", "WAGE", "OTHER"}), gt(amount("amount"), 0)},
        "Pénzbetét vagy pénzkivét."};
    return r;
}
const Record& plu_item() {
    static const Record r{"PluItem",
                          {integer("plu_no"), text("name"), ge(amount("gross_price"), 0),
                           choice("vat_code", vat_codes(), "VatCode")},
                          "A gép árlistájának egy tétele."};
    return r;
}
// More than 10000 items refuse the list as a whole with one `too_long` problem; the items are not
// read then.
const Record& plu_sync_request() {
    static const Record r{"PluSyncRequest",
                          {ref_field(), len(list_of("items", plu_item()), 1, kMaxPluItems)},
                          "Árlista-szinkron."};
    return r;
}
// The outcomes are the same two texts that operator_action_out() offers as default
// confirm_options. A change to one list has to be matched in the other.
const Record& confirm_request() {
    static const Record r{"ConfirmRequest",
                          {choice("outcome", {"done", "failed"}), opt(text("note"), "")},
                          "A kezelő válasza egy megerősítésre váró jobra."};
    return r;
}
// The count is optional: absent it is 1, and a sent value must lie between 1 and 100, both
// included.
const Record& sim_fault_request() {
    static const Record r{
        "SimFaultRequest",
        {choice("error", error_codes(), "ErrorCode"), opt(le(ge(integer("count"), 1), 100), 1)},
        "Hibainjektálás a szimulátorba."};
    return r;
}

// Records used for answers go through shape(), which does not check values. Their kinds and
// choices still matter for the schema, and their defaults for members left out.
const Record& operator_action_out() {
    static const Record r{
        "OperatorActionOut",
        {choice("action", operator_action_codes(), "OperatorActionCode"), text("instructions_hu"),
         opt(list_of_text("confirm_options"), Json::array({"done", "failed"}))},
        "A kezelőtől kért lépés."};
    return r;
}
const Record& error_out() {
    static const Record r{
        "ErrorOut",
        {choice("error", error_codes(), "ErrorCode"), text("message_hu"),
         nullable(text("raw_code")),
         nullable(choice("operator_action", operator_action_codes(), "OperatorActionCode"))},
        "Normalizált hiba."};
    return r;
}
// The nullable members are written as null when a job has none, so the answer keeps the same keys
// in each state. The nested error and operator action are shaped by their own records.
const Record& job_out() {
    static const Record r{"JobOut",
                          {text("job_id"), text("ref"), text("device_id"), text("op"),
                           choice("state", job_states(), "JobState"), nullable(object("result")),
                           nullable(record("error", error_out())),
                           nullable(record("operator_action", operator_action_out())),
                           text("created_at"), text("updated_at")},
                          "Egy job nyilvános alakja."};
    return r;
}
const Record& job_accepted() {
    static const Record r{"JobAccepted",
                          {text("job_id"), choice("state", job_states(), "JobState"),
                           opt(boolean("duplicate"), false)},
                          "Elfogadott beküldés."};
    return r;
}
// No member has a default, so one left out by the caller is written as null by shape(), not
// refused and not turned into false.
const Record& capabilities_out() {
    static const Record r{
        "CapabilitiesOut",
        {boolean("can_day_open"), boolean("can_day_close"), boolean("can_sell"),
         boolean("can_refund"), boolean("can_storno"), boolean("can_cash_in"),
         boolean("can_cash_out"), boolean("can_query_daily"), boolean("can_plu_sync"),
         text("confirm_mode"), boolean("records_payment_method"), boolean("needs_operator_login"),
         text("storno_ref"), text("plu_sync_window"), boolean("long_receipt_keypress"),
         boolean("prints_ref")},
        "Az eszköz képességei."};
    return r;
}
const Record& limits_out() {
    static const Record r{"LimitsOut",
                          {nullable(integer("max_item_name_len")), text("charset"),
                           nullable(integer("max_item_amount")), boolean("prints_item_names"),
                           nullable(integer("max_items_per_receipt"))},
                          "Az eszköz mezőkorlátai."};
    return r;
}
// All members are optional, so an empty object is a valid source. It shapes to the state `unknown`
// with null for the other three, which device_out() relies on for its default.
const Record& day_state_out() {
    static const Record r{"DayStateOut",
                          {opt(choice("state", {"open", "closed", "unknown"}), "unknown"),
                           nullable(text("opened_at")), nullable(integer("float_amount")),
                           nullable(integer("last_z_no"))},
                          "Az eszköz adónapja."};
    return r;
}
// The default of day_state is an empty object that shape_value() fills through day_state_out(), so
// a device without one answers
// `{"state":"unknown","opened_at":null,"float_amount":null,"last_z_no":null}`.
const Record& device_out() {
    static const Record r{
        "DeviceOut",
        {text("id"), text("kind"), text("brand"), opt(text("model"), ""),
         opt(object("identity"), Json::object()), opt(object("connection"), Json::object()),
         record("capabilities", capabilities_out()), record("limits", limits_out()),
         opt(record("day_state", day_state_out()), Json::object())},
        "Egy eszköz."};
    return r;
}
// The journal and store members use when_present(), so a caller must leave them out when there is
// nothing to tell; a null passed in would be written as null.
const Record& health_out() {
    static const Record r{
        "HealthOut",
        {choice("status", {"ok", "degraded"}), text("version"), object("devices"),
         describe(when_present(object("journal")),
                  "Csak ha a journal nem írható: error, since, attempts, pending_lines"),
         describe(when_present(object("store")),
                  "Csak ha a job-tár nem írható: error, since, failures (a hiba óta sikertelen "
                  "írások száma, kérésenként)")},
        "Állapot; degraded, ha a journal vagy a job-tár nem írható."};
    return r;
}
const Record& journal_entry_out() {
    static const Record r{
        "JournalEntryOut",
        {text("ts"), choice("kind", {"job.created", "job.retry", "job.state", "confirm"}),
         text("job_id"), text("ref"), text("device_id"), text("op"),
         opt(object("data"), Json::object())},
        "Egy journal-sor."};
    return r;
}

// Describes what problem_json() writes, and the two must agree. The items of `loc` are of any kind
// because a path mixes member names with list positions, and `ctx` is left out for rules without a
// bound.
const Record& validation_problem() {
    static const Record r{
        "ValidationError",
        {text("type"), Field{.name = "loc", .kind = Kind::List, .item_kind = Kind::Any},
         text("msg"), Field{.name = "input", .kind = Kind::Any}, when_present(object("ctx"))},
        "Egy sémahiba: hol (loc), melyik szabály (type), mi (msg, input)."};
    return r;
}
const Record& http_validation_error() {
    static const Record r{"HTTPValidationError",
                          {list_of("detail", validation_problem())},
                          "422: a kérés összes sémahibája."};
    return r;
}
const Record& detail_out() {
    static const Record r{"DetailOut", {text("detail")}, "A HTTP-réteg elutasítása."};
    return r;
}
// Its codes come from refusal_codes(), a different set from the one in error_out(), although both
// records call the member `error`.
const Record& engine_error_out() {
    static const Record r{"EngineErrorOut",
                          {choice("error", refusal_codes(), "RefusalCode"), text("message_hu")},
                          "A job-motor elutasítása; REF_CONFLICT: a ref egy másik eszköz vagy "
                          "művelet jobjához tartozik."};
    return r;
}

}  // namespace records

// A record that a field points to must be listed as well, since the schema holds just a `$ref`
// with its name. Names have to be unique for the same reason.
std::vector<const Record*> all_records() {
    using namespace records;
    return {&receipt_item(),
            &payment_part(),
            &customer_block(),
            &receipt_request(),
            &day_open_request(),
            &day_close_request(),
            &original_receipt_ref(),
            &storno_request(),
            &cash_movement_request(),
            &plu_item(),
            &plu_sync_request(),
            &confirm_request(),
            &sim_fault_request(),
            &operator_action_out(),
            &error_out(),
            &job_out(),
            &job_accepted(),
            &capabilities_out(),
            &limits_out(),
            &day_state_out(),
            &device_out(),
            &health_out(),
            &journal_entry_out(),
            &validation_problem(),
            &http_validation_error(),
            &detail_out(),
            &engine_error_out()};
}

// The list holds at most 51 entries. Problems 1 to 50 are stored; number 51 adds a closing entry
// with hidden 1; number 52 replaces it with one that says hidden 2.
void add_problem(std::vector<Problem>& problems, Problem problem) {
    if (problems.size() < kMaxProblems) {
        problems.push_back(std::move(problem));
        return;
    }
    // Past the cap only the count grows, in one closing entry.
    std::size_t hidden = 1;
    // A size above the cap means that the last entry is the closing one and has `hidden` in its
    // `ctx`. This holds only while problems are added through this function; a direct push_back
    // would break the read below.
    if (problems.size() > kMaxProblems) {
        hidden = problems.back().ctx["hidden"].get<std::size_t>() + 1;
        problems.pop_back();
    }
    problems.push_back(Problem{"too_many_problems",
                               Json::array(),
                               std::to_string(hidden) + " more problems not listed",
                               nullptr,
                               {{"listed", kMaxProblems}, {"hidden", hidden}}});
}

Json problem_json(const Problem& p) {
    Json j = Json::object();
    j["type"] = p.type;
    j["loc"] = p.loc;
    j["msg"] = p.msg;
    j["input"] = p.input;
    // Only `ctx` is dropped when null. A null `input` is kept, since null can be the very value
    // that was refused.
    if (!p.ctx.is_null()) j["ctx"] = p.ctx;
    return j;
}

namespace {

// Bounds appear in messages and `ctx` as whole numbers when they are whole.
Json bound_json(double v) {
    // 100.0 becomes 100 and 0.5 stays 0.5. The size limit keeps the cast within long long.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return static_cast<long long>(v);
    return v;
}
std::string bound_text(double v) {
    Json b = bound_json(v);
    return b.dump();
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. `Ár` takes
// three bytes and counts as 2, so length limits do not punish accented letters.
std::size_t char_count(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Two values read `'in' or 'out'`, three read `'open', 'closed' or 'unknown'`. A single value
// stands alone in quotes.
std::string quoted_choices(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += (i + 1 == values.size()) ? " or " : ", ";
        out += "'" + values[i] + "'";
    }
    return out;
}

// Returns an extended copy and leaves the given path alone, so fields and items of the same parent
// can each start from it: `["items"]` with 0 gives `["items", 0]`.
Json with(const Json& loc, const Json& key) {
    Json l = loc;
    l.push_back(key);
    return l;
}

void add(std::vector<Problem>& problems, std::string type, const Json& loc, std::string msg,
         const Json& input, Json ctx = nullptr) {
    add_problem(problems, Problem{std::move(type), loc, std::move(msg), input, std::move(ctx)});
}

// Reports at most one problem per value, the first broken rule in the order gt, ge, le. The
// comparisons are negated so that a NaN, for which each comparison is false, counts as a breach.
// The callers go on with the value either way, as the recorded problem already marks the result as
// unusable.
bool check_number_bounds(const Field& f, double v, const Json& loc, const Json& input,
                         std::vector<Problem>& problems) {
    if (f.gt && !(v > *f.gt)) {
        add(problems, "greater_than", loc, "Input should be greater than " + bound_text(*f.gt),
            input, Json{{"gt", bound_json(*f.gt)}});
        return false;
    }
    if (f.ge && !(v >= *f.ge)) {
        add(problems, "greater_than_equal", loc,
            "Input should be greater than or equal to " + bound_text(*f.ge), input,
            Json{{"ge", bound_json(*f.ge)}});
        return false;
    }
    if (f.le && !(v <= *f.le)) {
        add(problems, "less_than_equal", loc,
            "Input should be less than or equal to " + bound_text(*f.le), input,
            Json{{"le", bound_json(*f.le)}});
        return false;
    }
    return true;
}

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The kind and record are passed beside the field because a list checks its items with the list's
// own field but with item_kind. A value of the wrong type gives null; one that only breaks a bound
// is returned as it is. Callers must judge by the problem list, not by the result.
Json validate_value(const Field& f, Kind kind, const Record* rec, const Json& input,
                    const Json& loc, std::vector<Problem>& problems) {
    switch (kind) {
        case Kind::Text: {
            if (!input.is_string()) {
                add(problems, "string_type", loc, "Input should be a valid string", input);
                return nullptr;
            }
            const std::size_t n = char_count(input.get_ref<const std::string&>());
            if (f.min_length && n < *f.min_length) {
                add(problems, "string_too_short", loc,
                    "String should have at least " + plural(*f.min_length, "character"), input,
                    Json{{"min_length", *f.min_length}});
            } else if (f.max_length && n > *f.max_length) {
                add(problems, "string_too_long", loc,
                    "String should have at most " + plural(*f.max_length, "character"), input,
                    Json{{"max_length", *f.max_length}});
            }
            return input;
        }
        case Kind::Integer: {
            long long value = 0;
            if (input.is_number_integer()) {
                // JSON integers above the largest long long are held as unsigned. Reading one as
                // signed would wrap it to a negative number, which could then slip under an upper
                // bound.
                if (input.is_number_unsigned() &&
                    input.get<unsigned long long>() >
                        static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                    add(problems, "int_parsing_size", loc,
                        "Unable to parse input string as an integer, exceeded maximum size", input);
                    return nullptr;
                }
                value = input.get<long long>();
            } else if (input.is_number_float()) {
                const double d = input.get<double>();
                // A whole number written as a float is accepted, so 3.0 reads as 3, while 3.5 is
                // refused.
                if (!std::isfinite(d) || std::floor(d) != d) {
                    add(problems, "int_from_float", loc,
                        "Input should be a valid integer, got a number with a fractional part",
                        input);
                    return nullptr;
                }
                // Must come before the cast, which is undefined for a double outside the range.
                // The limit 9.0e18 lies a little below the true one of about 9.22e18.
                if (std::fabs(d) > 9.0e18) {
                    add(problems, "int_parsing_size", loc,
                        "Unable to parse input string as an integer, exceeded maximum size", input);
                    return nullptr;
                }
                value = static_cast<long long>(d);
            } else {
                add(problems, "int_type", loc, "Input should be a valid integer", input);
                return nullptr;
            }
            check_number_bounds(f, static_cast<double>(value), loc, input, problems);
            return value;
        }
        case Kind::Number: {
            if (!input.is_number()) {
                add(problems, "float_type", loc, "Input should be a valid number", input);
                return nullptr;
            }
            const double d = input.get<double>();
            check_number_bounds(f, d, loc, input, problems);
            // Integers are accepted too and come out as doubles, so later rules such as
            // check_totals see one number type.
            return d;
        }
        case Kind::Boolean:
            if (!input.is_boolean()) {
                add(problems, "bool_type", loc, "Input should be a valid boolean", input);
                return nullptr;
            }
            return input;
        case Kind::Choice: {
            if (input.is_string()) {
                // The comparison is exact, including upper and lower case.
                for (const auto& c : f.choices)
                    if (c == input.get_ref<const std::string&>()) return input;
            }
            const std::string expected = quoted_choices(f.choices);
            add(problems, f.choice_set.empty() ? "literal_error" : "enum", loc,
                "Input should be " + expected, input, Json{{"expected", expected}});
            return nullptr;
        }
        case Kind::Record:
            // Nested records report into the same list with the longer path. `rec` must not be
            // null here.
            return validate(*rec, input, loc, problems);
        case Kind::List: {
            if (!input.is_array()) {
                add(problems, "list_type", loc, "Input should be a valid list", input);
                return nullptr;
            }
            // A list longer than any document is refused whole, before its items are read.
            if (f.max_length && input.size() > *f.max_length) {
                // The input is given as null instead of the list, so that an oversized list is not
                // sent back in the answer.
                add(problems, "too_long", loc,
                    "List should have at most " + plural(*f.max_length, "item") +
                        " after validation, not " + std::to_string(input.size()),
                    nullptr,
                    Json{{"field_type", "List"},
                         {"max_length", *f.max_length},
                         {"actual_length", input.size()}});
                return nullptr;
            }
            Json out = Json::array();
            for (std::size_t i = 0; i < input.size(); ++i) {
                // The length limits belong to the list. Left in the copy, they would be applied
                // again to items that are texts or lists themselves.
                Field item = f;
                item.min_length.reset();
                item.max_length.reset();
                item.choice_set = f.choice_set;
                out.push_back(
                    validate_value(item, f.item_kind, rec, input[i], with(loc, i), problems));
            }
            // Runs after the items; an empty `items` in a receipt gives `List should have at least
            // 1 item after validation, not 0`.
            if (f.min_length && input.size() < *f.min_length) {
                add(problems, "too_short", loc,
                    "List should have at least " + plural(*f.min_length, "item") +
                        " after validation, not " + std::to_string(input.size()),
                    input,
                    Json{{"field_type", "List"},
                         {"min_length", *f.min_length},
                         {"actual_length", input.size()}});
            }
            return out;
        }
        case Kind::Object:
            if (!input.is_object()) {
                add(problems, "dict_type", loc, "Input should be a valid dictionary", input);
                return nullptr;
            }
            if (f.max_bytes) {
                // Measures the value as it is written, not as it was sent. With the limit of meta,
                // 16384 bytes pass and 16385 do not.
                const std::size_t bytes = dump_compact(input).size();
                if (bytes > *f.max_bytes) {
                    // The value itself is left out: the answer stays small.
                    add(problems, "json_too_large", loc,
                        "Object should take at most " + std::to_string(*f.max_bytes) +
                            " bytes written as JSON, not " + std::to_string(bytes),
                        nullptr, Json{{"max_bytes", *f.max_bytes}, {"actual_bytes", bytes}});
                    return nullptr;
                }
            }
            return input;
        case Kind::Any:
            return input;
    }
    return nullptr;
}

// Brings nested records into their declared form and returns other values unchanged. Null is
// returned first, because shape() would turn it into an object full of defaults and a missing
// customer would look like an empty one.
Json shape_value(const Field& f, Kind kind, const Json& v) {
    if (v.is_null()) return v;
    if (kind == Kind::Record && f.record) return shape(*f.record, v);
    if (kind == Kind::List && v.is_array() && f.item_kind == Kind::Record && f.record) {
        Json out = Json::array();
        for (const auto& item : v) out.push_back(shape(*f.record, item));
        return out;
    }
    return v;
}

}  // namespace

Json validate(const Record& record, const Json& input, const Json& loc_prefix,
              std::vector<Problem>& problems) {
    if (!input.is_object()) {
        add(problems, "model_attributes_type", loc_prefix,
            "Input should be a valid dictionary or object to extract fields from", input);
        return nullptr;
    }
    // The list may already hold problems from other parts of the request, so the count at the
    // start is kept instead of testing for an empty list.
    const std::size_t problems_before = problems.size();
    Json out = Json::object();
    for (const Field& f : record.fields) {
        const Json loc = with(loc_prefix, f.name);
        auto it = input.find(f.name);
        if (it == input.end()) {
            if (f.required) {
                // The path names the missing member, but the input shown is the object that lacks
                // it.
                add(problems, "missing", loc, "Field required", input);
                out[f.name] = nullptr;
            } else if (!f.omitted_when_absent) {
                // Defaults are shaped but not validated, so a declaration must give one that obeys
                // its own rules. A field left out when absent gets no key at all.
                out[f.name] = shape_value(f, f.kind, f.default_value);
            }
            continue;
        }
        // Null ends the check here for nullable fields. For others it goes on to validate_value()
        // and is refused there as a wrong type, even when the field has a default.
        if (it->is_null() && f.nullable) {
            out[f.name] = nullptr;
            continue;
        }
        out[f.name] = validate_value(f, f.kind, f.record, *it, loc, problems);
    }
    // The cross-field rule reads several members at once and needs them shaped and well typed, so
    // it waits until the fields have passed.
    if (record.check && problems.size() == problems_before) record.check(out, loc_prefix, problems);
    return out;
}

// Numbers are read from text here, since validate_value() would refuse a string for them. The path
// starts with `query` and the problem shows the text as it came, with its spaces.
Json validate_query_value(const Field& f, const std::string& text, std::vector<Problem>& problems) {
    const Json loc = Json::array({"query", f.name});
    const Json input = text;
    auto trimmed = [&] {
        // Strips spaces and tabs at both ends, so ` 12 ` reads as 12; a text of nothing else
        // becomes empty and is refused by the number cases below.
        const auto b = text.find_first_not_of(" \t");
        const auto e = text.find_last_not_of(" \t");
        return b == std::string::npos ? std::string{} : text.substr(b, e - b + 1);
    }();
    switch (f.kind) {
        case Kind::Number: {
            char* end = nullptr;
            const double d = trimmed.empty() ? 0.0 : std::strtod(trimmed.c_str(), &end);
            // strtod stops at the first character it cannot use, so the end must be the end of the
            // text: `12abc` is refused. It also reads `inf` and `nan` and gives infinity on
            // overflow, which isfinite catches. `1e3` is accepted as 1000.
            if (trimmed.empty() || end == nullptr || *end != '\0' || !std::isfinite(d)) {
                add(problems, "float_parsing", loc,
                    "Input should be a valid number, unable to parse string as a number", input);
                return nullptr;
            }
            check_number_bounds(f, d, loc, input, problems);
            return d;
        }
        case Kind::Integer: {
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE
            // would refuse a good number.
            errno = 0;
            const long long v = trimmed.empty() ? 0 : std::strtoll(trimmed.c_str(), &end, 10);
            // Base 10 only: `0x10` stops at the x and is refused. So is `1.0`, although a request
            // body may send 1.0 for an integer.
            if (trimmed.empty() || end == nullptr || *end != '\0' || errno == ERANGE) {
                add(problems, "int_parsing", loc,
                    "Input should be a valid integer, unable to parse string as an integer", input);
                return nullptr;
            }
            check_number_bounds(f, static_cast<double>(v), loc, input, problems);
            return v;
        }
        default:
            // Texts and choices follow the body's rules, on the untrimmed text. Kinds that need
            // another JSON type, such as Boolean, see a string and are refused, so `true` gives
            // `bool_type`.
            return validate_value(f, f.kind, f.record, input, loc, problems);
    }
}

// Reports nothing and refuses nothing: a required member that is missing is written as null, the
// default of a field that sets none.
Json shape(const Record& record, const Json& values) {
    Json out = Json::object();
    for (const Field& f : record.fields) {
        // A value that is no object is treated as having no members, so the result consists of
        // defaults.
        auto it = values.is_object() ? values.find(f.name) : values.end();
        if (values.is_object() && it != values.end()) {
            // A member that is present but null stays null; the default is only for absent ones.
            out[f.name] = shape_value(f, f.kind, *it);
        } else if (!f.omitted_when_absent) {
            out[f.name] = shape_value(f, f.kind, f.default_value);
        }
    }
    return out;
}

namespace {

// Takes the kind apart from the field for the same reason as validate_value(): a list describes
// its items with item_kind. The bounds use the keywords that match their checks, strict for gt and
// inclusive for ge and le.
Json kind_schema(const Field& f, Kind kind) {
    switch (kind) {
        case Kind::Text: {
            Json s{{"type", "string"}};
            if (f.min_length) s["minLength"] = *f.min_length;
            if (f.max_length) s["maxLength"] = *f.max_length;
            return s;
        }
        case Kind::Integer:
        case Kind::Number: {
            Json s{{"type", kind == Kind::Integer ? "integer" : "number"}};
            if (f.gt) s["exclusiveMinimum"] = bound_json(*f.gt);
            if (f.ge) s["minimum"] = bound_json(*f.ge);
            if (f.le) s["maximum"] = bound_json(*f.le);
            return s;
        }
        case Kind::Boolean:
            return Json{{"type", "boolean"}};
        case Kind::Choice:
            if (!f.choice_set.empty())
                return Json{{"$ref", "#/components/schemas/" + f.choice_set}};
            return Json{{"type", "string"}, {"enum", f.choices}};
        case Kind::Record:
            // Only the name is written, so nested records do not expand here; the referred schema
            // comes from json_schema() of that record.
            return Json{{"$ref", "#/components/schemas/" + f.record->name}};
        case Kind::List: {
            Field item = f;
            Json s{{"type", "array"}, {"items", kind_schema(item, f.item_kind)}};
            if (f.min_length) s["minItems"] = *f.min_length;
            return s;
        }
        case Kind::Object:
            return Json{{"type", "object"}, {"additionalProperties", true}};
        case Kind::Any:
            // An empty schema accepts any value.
            return Json::object();
    }
    return Json::object();
}

}  // namespace

// Wraps the kind's schema with what belongs to the field. For discount_pct this gives `anyOf` with
// a number from 0 to 100 and the null type, then the title and a default of null.
Json json_schema(const Field& f) {
    Json base = kind_schema(f, f.kind);
    Json s;
    if (f.nullable) {
        s = Json{{"anyOf", Json::array({base, Json{{"type", "null"}}})}};
    } else {
        s = base;
    }
    s["title"] = f.name;
    std::string description = f.description;
    // JSON Schema has no keyword for the size of an object; the bound is told in words, with
    // the refusal that passing it gets.
    if (f.max_bytes) {
        if (!description.empty()) description += " ";
        description += "Tömör JSON-ként legfeljebb " + std::to_string(*f.max_bytes) +
                       " bájt; a nagyobb 422-es json_too_large hibát kap.";
    }
    if (!description.empty()) s["description"] = description;
    // Fields left out when absent get no default in the schema, because no value is filled in for
    // them.
    if (!f.required && !f.omitted_when_absent) {
        // A null default on a field that cannot be null is no default: such a value is absent.
        Json def = shape_value(f, f.kind, f.default_value);
        if (!def.is_null() || f.nullable) s["default"] = std::move(def);
    }
    return s;
}

// Members appear by their declaration, and those built with opt(), nullable() or when_present()
// stay off the required list. Nested records are named by `$ref`, so their own schemas must be
// published next to this one.
Json json_schema(const Record& record) {
    Json props = Json::object();
    Json required = Json::array();
    for (const Field& f : record.fields) {
        props[f.name] = json_schema(f);
        if (f.required) required.push_back(f.name);
    }
    Json s{{"type", "object"}, {"title", record.name}, {"properties", props}};
    // Left out when nothing is required, as for OriginalReceiptRef, instead of writing an empty
    // list.
    if (!required.empty()) s["required"] = required;
    if (!record.description.empty()) s["description"] = record.description;
    return s;
}

}  // namespace rg::api
