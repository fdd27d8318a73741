#pragma once

#include <string_view>

namespace orv::config {

// Framework operations are named "<plugin>|<operation>" (e.g. "window|set_fullscreen").
// Only the program's own pages in window `main` hold them; other windows hold none.
bool framework_operation_allowed(std::string_view window_label, std::string_view operation);

// The program's own desktop commands each window's page may call: `main` every one, the
// TV-screen window only what the TV screen uses, every other window (the outside check-in
// page) none.
bool command_allowed(std::string_view window_label, std::string_view command);

// The file plugin's scope: "$DOCUMENT" itself and the entries directly inside it.
// `relative` is the path below Documents after normalisation ("" for Documents itself).
bool documents_scope_allows(std::string_view relative);

}  // namespace orv::config
