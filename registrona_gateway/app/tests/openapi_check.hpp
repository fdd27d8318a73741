#pragma once

#include <string>
#include <vector>

#include "rg/json.hpp"

// A structural check of an OpenAPI 3.1 description: the required members, operations and their
// responses, path parameters against the templates, unique operation ids, every $ref resolving,
// security schemes declared, schema keywords well formed. Gives the problems found.
std::vector<std::string> check_openapi(const rg::Json& doc);
