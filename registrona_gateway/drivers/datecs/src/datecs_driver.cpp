#include "rg/datecs_driver.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "rg/channel_outcome.hpp"
#include "rg/datecs_frame.hpp"
#include "rg/logging.hpp"

namespace rg {
namespace {

const logging::Logger& log() {
    static const logging::Logger logger("registrona_gateway.drivers.datecs");
    return logger;
}

constexpr const char* kKeepIn = "kezelői megerősítéssel zárva";
constexpr const char* kPrintedBox = "☐ A bizonylat kinyomtatódott (jóváhagyás)";

double number_option(const Json& o, const char* key, double def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if (!it->is_number()) throw std::invalid_argument(std::string("Datecs: option ") + key);
    return it->get<double>();
}

std::string text_option(const Json& o, const char* key, const std::string& def) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return def;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    throw std::invalid_argument(std::string("Datecs: option ") + key);
}

// Whole numbers in decimal, anything else in the shortest general form.
std::string number_text(const Json& v) {
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string((long long)d);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", d);
        return buf;
    }
    if (v.is_string()) return v.get<std::string>();
    return "";
}

std::string general6(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '|';
        out += parts[i];
    }
    return out;
}

DriverOutcome missing(const std::string& key) {
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED,
                                 "Hiányzó/hibás mező a kéréshez: '" + key + "'");
}

bool has_value(const Json& obj, const char* key) {
    return obj.is_object() && obj.contains(key) && !obj[key].is_null();
}

std::string text_of(const Json& obj, const char* key) {
    if (!has_value(obj, key)) return "";
    const Json& v = obj[key];
    return v.is_string() ? v.get<std::string>() : number_text(v);
}

bool unsafe_text(const std::string& s) { return s.find_first_of("|\r\n") != std::string::npos; }

std::optional<std::string> vat_index(const Json& code) {
    std::string c = code.is_string() ? code.get<std::string>() : number_text(code);
    if (c == "5") return "1";
    if (c == "18") return "2";
    if (c == "27") return "3";
    if (c == "AJT") return "4";
    if (c == "AM") return "5";
    return std::nullopt;
}

std::optional<std::string> tender(const std::string& method) {
    if (method == "CASH") return "P";
    if (method == "CARD") return "N";
    if (method.size() == 9 && method.rfind("VOUCHER_", 0) == 0 && method[8] >= '1' &&
        method[8] <= '8') {
        return std::string("O") + method[8];
    }
    return std::nullopt;
}

datecs::Body refuse(DriverOutcome o) { return {std::nullopt, std::move(o)}; }
datecs::Body body(std::string s) { return {std::move(s), std::nullopt}; }

datecs::Body receipt_body(const Json& p) {
    if (!has_value(p, "items") || !p["items"].is_array() || p["items"].empty()) {
        return refuse(missing("items"));
    }
    if (!has_value(p, "payments") || !p["payments"].is_array() || p["payments"].empty()) {
        return refuse(missing("payments"));
    }
    std::vector<std::string> f = {"SLD", "", "", "", "", "", ""};
    f.push_back(std::to_string(p["items"].size()));
    for (const auto& item : p["items"]) {
        if (!has_value(item, "name") || !item["name"].is_string()) return refuse(missing("name"));
        std::string name = item["name"].get<std::string>();
        if (unsafe_text(name)) return refuse(missing("name"));
        auto vat = has_value(item, "vat_code") ? vat_index(item["vat_code"]) : std::nullopt;
        if (!vat) return refuse(missing("vat_code"));
        if (!has_value(item, "gross_unit_price") || !item["gross_unit_price"].is_number()) {
            return refuse(missing("gross_unit_price"));
        }
        double qty =
            has_value(item, "qty") && item["qty"].is_number() ? item["qty"].get<double>() : 1.0;
        double disc = has_value(item, "discount_pct") && item["discount_pct"].is_number()
                          ? item["discount_pct"].get<double>()
                          : 0.0;
        f.push_back(name);
        f.push_back(*vat);
        f.push_back(number_text(item["gross_unit_price"]));
        f.push_back(qty == 1.0 ? "" : general6(qty));
        char buf[32] = "";
        if (disc != 0.0) std::snprintf(buf, sizeof buf, "M%.2f", disc);
        f.push_back(buf);
    }
    const Json& pays = p["payments"];
    const Json computed = has_value(p, "_computed") ? p["_computed"] : Json::object();
    long long given = 0;
    for (const auto& part : pays) {
        if (has_value(part, "amount") && part["amount"].is_number()) {
            given += part["amount"].get<long long>();
        }
    }
    for (const auto& part : pays) {
        auto code = tender(text_of(part, "method"));
        if (!code) return refuse(missing("method"));
        f.push_back(*code);
        if (pays.size() == 1) {
            f.push_back("");
        } else if (has_value(part, "amount")) {
            f.push_back(number_text(part["amount"]));
        } else if (has_value(computed, "total") && computed["total"].is_number()) {
            f.push_back(std::to_string(computed["total"].get<long long>() - given));
        } else {
            f.push_back("");
        }
    }
    return body(join(f));
}

datecs::Body storno_body(const Json& p) {
    const Json original = has_value(p, "original") ? p["original"] : Json::object();
    Json z = has_value(original, "z_no") ? original["z_no"] : Json();
    if (z.is_null() || number_text(z).empty() || number_text(z) == "0") {
        return refuse(missing("original.z_no (a Datecs-hez a konkrét Z-szám kötelező)"));
    }
    const Json customer = has_value(p, "customer") ? p["customer"] : Json::object();
    if (!has_value(customer, "name")) return refuse(missing("customer.name"));
    std::vector<std::string> f = {"STORNO", number_text(z), text_of(original, "receipt_no"),
                                  has_value(p, "reason_code") ? text_of(p, "reason_code") : "8",
                                  ""};
    for (const char* key : {"name", "zip", "city", "street", "street_type", "number"}) {
        std::string v = text_of(customer, key);
        if (unsafe_text(v)) return refuse(missing(key));
        f.push_back(v);
    }
    std::string note = text_of(p, "note");
    if (unsafe_text(note)) return refuse(missing("note"));
    f.push_back(note);
    for (int i = 0; i < 4; ++i) f.push_back("");
    return body(join(f));
}

datecs::Body cash_body(const Json& p, const DatecsOptions& o) {
    if (!has_value(p, "amount")) return refuse(missing("amount"));
    std::string reason = text_of(p, "reason_code");
    bool in = text_of(p, "direction") == "in";
    std::string code = in ? "01" : (reason == "WAGE" ? "35" : "31");
    return body(
        join({in ? "RA" : "PO", code, "", "", "0", o.operator_code, number_text(p["amount"])}));
}

}  // namespace

DatecsOptions DatecsOptions::from_json(const Json& o) {
    DatecsOptions d;
    const Json opts = o.is_object() ? o : Json::object();
    d.operator_code = text_option(opts, "operator", d.operator_code);
    d.crc_mode = text_option(opts, "crc_mode", d.crc_mode);
    d.read_timeout_s = number_option(opts, "read_timeout_s", d.read_timeout_s);
    d.window_s = number_option(opts, "window_s", d.window_s);
    d.stall_operator_s = number_option(opts, "stall_operator_s", d.stall_operator_s);
    if (has_value(opts, "stall_zaras_s")) d.stall_zaras_s = number_option(opts, "stall_zaras_s", 0);
    if (has_value(opts, "dc_params") && opts["dc_params"].is_array()) {
        std::vector<std::string> parts;
        for (const auto& v : opts["dc_params"]) parts.push_back(number_text(v));
        d.dc_params = join(parts);
    } else {
        d.dc_params = text_option(opts, "dc_params", d.dc_params);
    }
    if (has_value(opts, "sn_base")) {
        d.sn_base = static_cast<long long>(number_option(opts, "sn_base", 0));
    } else {
        d.sn_base = static_cast<long long>(std::time(nullptr)) % 90000;
    }
    d.max_item_name_len = static_cast<std::int64_t>(number_option(opts, "max_item_name_len", 32));
    return d;
}

namespace datecs {

Body build_body(Op op, const Json& payload, const DatecsOptions& options) {
    switch (op) {
        case Op::DAY_OPEN:
            if (!has_value(payload, "float_amount")) return refuse(missing("float_amount"));
            return body(
                join({"OP", options.operator_code, "", number_text(payload["float_amount"])}));
        case Op::DAY_CLOSE:
            return body("DC|" + options.dc_params);
        case Op::RECEIPT:
            return receipt_body(payload);
        case Op::STORNO:
            return storno_body(payload);
        case Op::CASH_MOVEMENT:
            return cash_body(payload, options);
        case Op::PLU_SYNC:
            return refuse(missing("PLU-szinkron: tételenkénti STP-t az engine ütemezve küld (F3)"));
        case Op::REFUND:
            break;
    }
    return refuse(missing("Nem támogatott művelet: " + std::string(to_string(op))));
}

}  // namespace datecs

DatecsDriver::DatecsDriver(DeviceDescriptor device, TransportFactory factory)
    : Driver(std::move(device)),
      options_(DatecsOptions::from_json(this->device().options)),
      factory_(factory ? std::move(factory) : default_transport_factory()),
      sn_(options_.sn_base) {}

Capabilities DatecsDriver::capabilities() const {
    Capabilities c;
    c.can_day_open = c.can_day_close = c.can_sell = c.can_storno = true;
    c.can_cash_in = c.can_cash_out = true;
    c.can_refund = c.can_query_daily = false;
    c.can_plu_sync = true;
    c.confirm_mode = "ack";
    c.records_payment_method = true;
    c.needs_operator_login = false;
    c.storno_ref = "z_number_required";
    c.plu_sync_window = "closed_day_only";
    c.long_receipt_keypress = true;
    c.prints_ref = false;
    return c;
}

Limits DatecsDriver::limits() const {
    Limits l;
    l.max_item_name_len = options_.max_item_name_len;
    l.charset = "utf8";
    l.prints_item_names = true;
    return l;
}

std::unique_ptr<Transport> DatecsDriver::transport() const {
    return factory_(device().connection, TransportOptions{.default_baud = 9600});
}

namespace {

Json success_result(const std::string& message, const Json& payload) {
    Json r{{"gep_uzenet", message}};
    if (has_value(payload, "_computed") && payload["_computed"].is_object() &&
        !payload["_computed"].empty()) {
        const Json& c = payload["_computed"];
        if (c.contains("total")) r["total"] = c["total"];
        if (c.contains("rounding")) r["rounding"] = c["rounding"];
    }
    return r;
}

DriverOutcome keypress_outcome(const Json& payload) {
    OperatorAction a;
    a.action = OperatorActionCode::PRESS_KEY_TO_CONTINUE;
    a.instructions_hu =
        std::string("A nyomtatás megállt — hosszú bizonylatnál a gép gombnyomásra vár.\n") +
        "Nyomj meg egy gombot a pénztárgépen, és várd meg a bizonylat teljes kinyomtatását.\n" +
        kPrintedBox;
    return DriverOutcome::awaiting_operator(a, success_result(kKeepIn, payload));
}

// The frame went out but no answer proves what the register did: the operator looks at the
// register instead of the job failing and being sent again.
DriverOutcome unconfirmed_outcome(const std::string& reason, bool printing_reported,
                                  const Json& payload) {
    OperatorAction a;
    a.action = OperatorActionCode::CONFIRM_PRINTED;
    a.instructions_hu = reason +
                        "\nNézd meg a pénztárgépen, elkészült-e a bizonylat, mielőtt újra "
                        "próbálnád.\n" +
                        kPrintedBox;
    Json pending = success_result(kKeepIn, payload);
    if (printing_reported) return DriverOutcome::awaiting_operator(a, pending);
    return DriverOutcome::sent_unconfirmed(a, pending);
}

// Lower case for ASCII and the Hungarian accented capitals, which is all the register writes.
std::string hu_lower(const std::string& in) {
    std::string s = in;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            s[i] = static_cast<char>(std::tolower(c));
        } else if (i + 1 < s.size()) {
            auto n = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xC3 && n >= 0x80 && n <= 0x9E && n != 0x97) {
                s[i + 1] = static_cast<char>(n + 0x20);
            } else if (c == 0xC5 && (n == 0x90 || n == 0xB0)) {
                s[i + 1] = static_cast<char>(n + 1);
            }
            ++i;
        }
    }
    return s;
}

DriverOutcome failure_from_message(const std::string& message) {
    const std::string low = hu_lower(message);
    auto contains = [&](const char* s) { return low.find(s) != std::string::npos; };
    ErrorCode code = ErrorCode::INPUT_REJECTED;
    std::optional<OperatorActionCode> action;
    if (contains("napizárás szükséges")) {
        code = ErrorCode::DAY_CLOSE_REQUIRED;
    } else if (contains("napnyitás szükséges") || contains("nap nincs megnyitva")) {
        code = ErrorCode::DAY_NOT_OPEN;
        action = OperatorActionCode::OPEN_DAY_ON_DEVICE;
    } else if (contains("nap már meg van nyitva") || contains("már nyitva")) {
        code = ErrorCode::DAY_ALREADY_OPEN;
    }
    return DriverOutcome::failed(
        code,
        message +
            " — Ha a pénztárgép kijelzőjén HIBA-üzenet látható, nyomd meg a C (törlés) "
            "gombot a nyugtázáshoz!",
        "ack=-1", action);
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Undecodable bytes become U+FFFD.
std::string utf8_clean(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        bool ok = len > 0 && i + len <= in.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(in[i + k]) >> 6) == 2;
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

DriverOutcome DatecsDriver::execute(Op op, const Json& payload, const ProgressCallback& progress) {
    auto b = datecs::build_body(op, payload, options_);
    if (b.refusal) return *b.refusal;
    long long sn = ++sn_;
    std::string frame = datecs::build_frame(sn, *b.text, options_.crc_mode != "empty");
    return exchange(op, frame, std::to_string(sn), payload, progress);
}

DriverOutcome DatecsDriver::exchange(Op op, const std::string& frame,
                                     const std::string& expected_sn, const Json& payload,
                                     const ProgressCallback& progress) {
    using clock = std::chrono::steady_clock;
    auto secs = [](double s) {
        return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
    };
    double window = options_.window_s;
    double stall = options_.stall_operator_s;
    if (op == Op::DAY_CLOSE) {
        window = std::max(window, 180.0);
        stall = options_.stall_zaras_s.value_or(std::max(options_.stall_operator_s, 90.0));
    }
    auto t = transport();
    bool sent = false;
    bool in_progress = false;
    try {
        TransportScope scope(*t);
        sent = true;
        t->send(frame);
        const auto deadline = clock::now() + secs(window);
        auto last_line = clock::now();
        while (clock::now() < deadline) {
            auto raw = t->readline(datecs::EOL, options_.read_timeout_s);
            if (!raw) {
                if (in_progress && clock::now() - last_line > secs(stall)) {
                    return keypress_outcome(payload);
                }
                continue;
            }
            std::string line = trim(utf8_clean(*raw));
            if (line.empty()) continue;
            auto a = datecs::parse_answer(line);
            log().info("datecs.rx", Json{{"device_id", device().id},
                                         {"sn", a.sn},
                                         {"ack", a.ack},
                                         {"gep_uzenet", a.message}});
            last_line = clock::now();
            if (a.sn != expected_sn) {
                log().warning("datecs.stray_response", Json{{"device_id", device().id},
                                                            {"sn", a.sn},
                                                            {"expected_sn", expected_sn},
                                                            {"gep_uzenet", a.message}});
                continue;
            }
            if (a.ack == "0") {
                if (!in_progress && progress) progress("PRINTING");
                in_progress = true;
                continue;
            }
            if (a.ack == "1") return DriverOutcome::done(success_result(a.message, payload));
            return failure_from_message(a.message);
        }
        if (in_progress) return keypress_outcome(payload);
        return unconfirmed_outcome("A gép nem válaszolt " +
                                       std::to_string(static_cast<long long>(window)) +
                                       " mp alatt — rossz port/baud, vagy a gép nincs "
                                       "számítógép+ACK módban?",
                                   false, payload);
    } catch (const TransportError& e) {
        if (!sent) return channel_failure(e);
        return unconfirmed_outcome(
            std::string("A kapcsolat megszakadt a parancs elküldése után: ") + e.what(),
            in_progress, payload);
    }
}

Json DatecsDriver::health() {
    long long sn = ++sn_;
    std::string frame = datecs::build_frame(sn, "NOP", options_.crc_mode != "empty");
    try {
        auto t = transport();
        TransportScope scope(*t);
        t->send(frame);
        auto raw = t->readline(datecs::EOL, options_.read_timeout_s);
        if (!raw) return Json{{"state", "no_response"}};
        auto a = datecs::parse_answer(trim(utf8_clean(*raw)));
        if (a.ack == "-1" || a.ack == "1") return Json{{"state", "online"}};
        return Json{{"state", "unknown"}};
    } catch (const TransportError& e) {
        return Json{{"state", "offline"}, {"detail", e.what()}};
    }
}

}  // namespace rg
