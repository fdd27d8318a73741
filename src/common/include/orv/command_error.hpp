#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace orv {

using Json = nlohmann::json;
// Records whose key order is fixed by their consumers are built with this type.
using OrderedJson = nlohmann::ordered_json;

// Thrown by a desktop command body; what() is the exact text the page's call is rejected with.
class CommandError : public std::runtime_error {
  public:
    explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace orv
