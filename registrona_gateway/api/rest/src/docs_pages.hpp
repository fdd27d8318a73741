#pragma once

// The two documentation pages, built in the browser from /openapi.json by scripts of our own
// (no outside scripts or fonts, so they work on a station without internet).

#include <string>

namespace rg::api {

const std::string& docs_html();   // interactive: every route with a form that sends it
const std::string& redoc_html();  // reference: routes, parameters and record schemas
const std::string& docs_csp();

}  // namespace rg::api
