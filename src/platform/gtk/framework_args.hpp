#pragma once

// Reading the argument object of a framework operation. A required key that is missing, or any
// key that holds a value of the wrong type, throws CommandError with the text the page's call
// is rejected with; keys the operation does not read are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "orv/arg_errors.hpp"
#include "orv/platform/gtk_host.hpp"

namespace orv::platform {

class FrameworkArgs {
  public:
    explicit FrameworkArgs(const PageCall& call) : op_(call.command), args_(call.args) {}

    std::string text(const char* key) const { return *get<std::string>(key, true, "a string"); }
    std::optional<std::string> optional_text(const char* key) const {
        return get<std::string>(key, false, "a string");
    }
    std::string text_or(const char* key, std::string fallback) const {
        return optional_text(key).value_or(std::move(fallback));
    }
    bool flag(const char* key) const { return *get<bool>(key, true, "a boolean"); }
    std::optional<int> optional_integer(const char* key) const {
        return get<int>(key, false, "an integer");
    }
    double number(const char* key) const { return *get<double>(key, true, "a number"); }
    // An optional list of objects, each handed over as is.
    std::vector<Json> optional_objects(const char* key) const {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) return {};
        if (!v->is_array()) fail(key, describe_type_mismatch(*v, "a sequence"));
        for (const auto& item : *v) {
            if (!item.is_object()) fail(key, describe_type_mismatch(item, "a map"));
        }
        return {v->begin(), v->end()};
    }

    [[noreturn]] void fail(const char* key, const std::string& detail) const {
        throw CommandError(invalid_args_text(op_, key, detail));
    }

  private:
    const Json* find(const char* key) const {
        if (!args_.is_object()) return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }

    template <typename T>
    std::optional<T> get(const char* key, bool required, const char* expected) const {
        const Json* v = find(key);
        if (v == nullptr) {
            if (required) fail(key, missing_key_detail(op_, key));
            return std::nullopt;
        }
        if (!required && v->is_null()) return std::nullopt;  // null stands for "not given"
        bool fits = false;
        if constexpr (std::is_same_v<T, std::string>) {
            fits = v->is_string();
        } else if constexpr (std::is_same_v<T, bool>) {
            fits = v->is_boolean();
        } else if constexpr (std::is_same_v<T, int>) {
            fits = v->is_number_integer() && v->get<std::int64_t>() >= INT32_MIN &&
                   v->get<std::int64_t>() <= INT32_MAX;
        } else {
            fits = v->is_number();
        }
        if (!fits) fail(key, describe_type_mismatch(*v, expected));
        return v->get<T>();
    }

    std::string op_;
    const Json& args_;
};

}  // namespace orv::platform
