#pragma once

#include <string>
#include <vector>

#include "rg/json.hpp"

// A lint of an OpenAPI 3.1 description: the required members, a server, operations and their
// responses (a success each), path parameters against the templates, unique operation ids,
// declared tags, a security statement for every operation, every $ref resolving, security
// schemes declared, schema keywords well formed and known to check_answer, and every default
// valid against its own schema. Gives the problems found.
std::vector<std::string> check_openapi(const rg::Json& doc);

// Checks one real answer against the description: the operation `method` on the path template
// declares `status`, the answer's media type is one the status declares (none when it declares
// no content), and the body matches the schema. Gives the problems found.
std::vector<std::string> check_answer(const rg::Json& doc, const std::string& method,
                                      const std::string& path_template, unsigned status,
                                      const std::string& content_type, const std::string& body);
