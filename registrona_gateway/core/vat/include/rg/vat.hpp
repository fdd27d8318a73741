#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rg {

// The common VAT code that travels on the API; each driver maps it to its device's own
// designation. The two 0 % codes stay apart because registers keep them in different
// fiscal categories (AJT: D, AM: E).
enum class VatCode { V5, V18, V27, AJT, AM };

inline constexpr std::array<VatCode, 5> ALL_VAT_CODES = {VatCode::V5, VatCode::V18, VatCode::V27,
                                                         VatCode::AJT, VatCode::AM};

// `5`, `18`, `27`, `AJT`, `AM`.
std::string_view to_string(VatCode code);
std::optional<VatCode> vat_code_from_string(std::string_view text);

// The shop's VAT profile; `aam`: the seller is exempt by its status, so every item is AM.
enum class VatProfile { normal, aam };

std::string_view to_string(VatProfile profile);
std::optional<VatProfile> vat_profile_from_string(std::string_view text);

// The values of the codes the profile does not allow, in item order, repeats included;
// empty when every code is allowed.
std::vector<std::string> validate_vat_profile(VatProfile profile,
                                              const std::vector<VatCode>& codes);

}  // namespace rg
