/*
 * Converts VAT codes and shop profiles to their API texts and back, and lists the codes that an
 * `aam` shop may not use.
 */
#include "rg/vat.hpp"

namespace rg {

std::string_view to_string(VatCode code) {
    switch (code) {
        case VatCode::V5:
            return "5";
        case VatCode::V18:
            return "18";
        case VatCode::V27:
            return "27";
        case VatCode::AJT:
            return "AJT";
        case VatCode::AM:
            return "AM";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::optional<VatCode> vat_code_from_string(std::string_view text) {
    // Searches through to_string, so both directions share one set of texts. A new code must also
    // be added to ALL_VAT_CODES or it is never found here. The match is exact: "27" is found,
    // "V27" is not.
    for (VatCode code : ALL_VAT_CODES) {
        if (to_string(code) == text) return code;
    }
    return std::nullopt;
}

std::string_view to_string(VatProfile profile) {
    return profile == VatProfile::aam ? "aam" : "normal";
}

std::optional<VatProfile> vat_profile_from_string(std::string_view text) {
    if (text == "normal") return VatProfile::normal;
    if (text == "aam") return VatProfile::aam;
    return std::nullopt;
}

std::vector<std::string> validate_vat_profile(VatProfile profile,
                                              const std::vector<VatCode>& codes) {
    std::vector<std::string> bad;
    if (profile != VatProfile::aam) return bad;
    for (VatCode code : codes) {
        if (code != VatCode::AM) bad.emplace_back(to_string(code));
    }
    return bad;
}

}  // namespace rg
