#include "rg/register_body.hpp"

#include <cmath>
#include <cstdio>

namespace rg::regbody {

bool has_value(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return false;
    auto it = obj.find(key);
    return it != obj.end() && !it->is_null();
}

std::string number_text(const Json& v) {
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::floor(d) == d && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", d);
        return buf;
    }
    if (v.is_string()) return v.get<std::string>();
    return "";
}

std::string text_of(const Json& obj, std::string_view key) {
    if (!has_value(obj, key)) return "";
    return number_text(*obj.find(key));
}

std::string join_fields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '|';
        out += fields[i];
    }
    return out;
}

DriverOutcome missing_field(const std::string& key) {
    return DriverOutcome::failed(ErrorCode::INPUT_REJECTED,
                                 "Hiányzó/hibás mező a kéréshez: '" + key + "'");
}

std::optional<std::string> tender_code(std::string_view method) {
    if (method == "CASH") return "P";
    if (method == "CARD") return "N";
    if (method.size() == 9 && method.substr(0, 8) == "VOUCHER_" && method[8] >= '1' &&
        method[8] <= '8') {
        return std::string("O") + method[8];
    }
    return std::nullopt;
}

std::string quantity_field(double qty) {
    if (qty == 1.0) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", qty);
    return buf;
}

std::string discount_field(double pct) {
    if (pct == 0.0) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "M%.2f", pct);
    return buf;
}

PaymentFields payment_fields(const Json& payments, const Json& computed) {
    PaymentFields out;
    long long given = 0;
    for (const auto& part : payments) {
        if (has_value(part, "amount") && part["amount"].is_number()) {
            given += part["amount"].get<long long>();
        }
    }
    for (const auto& part : payments) {
        auto code = tender_code(text_of(part, "method"));
        if (!code) {
            out.bad_key = "method";
            return out;
        }
        out.fields.push_back(*code);
        if (payments.size() == 1) {
            out.fields.emplace_back();
        } else if (has_value(part, "amount")) {
            out.fields.push_back(number_text(part["amount"]));
        } else if (has_value(computed, "total") && computed["total"].is_number()) {
            out.fields.push_back(std::to_string(computed["total"].get<long long>() - given));
        } else {
            out.fields.emplace_back();
        }
    }
    return out;
}

CashCommand cash_command(std::string_view direction, std::string_view reason_code) {
    if (direction == "in") return {"RA", "01"};
    return {"PO", reason_code == "WAGE" ? "35" : "31"};
}

Json computed_block(const Json& payload) {
    if (has_value(payload, "_computed") && payload["_computed"].is_object()) {
        return payload["_computed"];
    }
    return Json::object();
}

}  // namespace rg::regbody
