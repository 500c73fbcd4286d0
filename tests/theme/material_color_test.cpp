// Checks the tonal-spot colour roles against the reference values in
// tonal_spot_fixture.json, written by tools/colour-fixture from the published
// Material colour library. Every role must match to the exact ARGB value.

#include "theme/material_color.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tavero::theme {
namespace {

struct ReferenceScheme {
    std::string name;
    std::uint32_t seed;
    bool dark;
    double contrastLevel;
    std::map<std::string, std::string, std::less<>> roles; // role name -> "#AARRGGBB"
};

// Keeps test names and failure messages readable instead of a byte dump.
void PrintTo(const ReferenceScheme &scheme, std::ostream *out) {
    *out << scheme.name << (scheme.dark ? ", dark" : ", light") << ", contrast " << scheme.contrastLevel;
}

std::uint32_t parseArgb(const std::string &hex) { return std::uint32_t(std::stoul(hex.substr(1), nullptr, 16)); }

std::string formatArgb(std::uint32_t argb) {
    char text[10];
    std::snprintf(text, sizeof text, "#%08X", unsigned(argb));
    return text;
}

std::vector<ReferenceScheme> loadFixture() {
    std::ifstream file(TONAL_SPOT_FIXTURE);
    if (!file) throw std::runtime_error("cannot open " TONAL_SPOT_FIXTURE);
    const auto fixture = nlohmann::json::parse(file);
    std::vector<ReferenceScheme> schemes;
    for (const auto &entry : fixture.at("schemes")) {
        ReferenceScheme scheme{
            .name = entry.at("name").get<std::string>(),
            .seed = parseArgb(entry.at("seed").get<std::string>()),
            .dark = entry.at("dark").get<bool>(),
            .contrastLevel = entry.at("contrastLevel").get<double>(),
            .roles = {},
        };
        for (const auto &[role, value] : entry.at("roles").items())
            scheme.roles.emplace(role, value.get<std::string>());
        schemes.push_back(std::move(scheme));
    }
    return schemes;
}

// "brand orange", dark, -0.5 -> "brand_orange_dark_contrast_minus_0_5";
// standard contrast reads "brand_orange_light_standard".
std::string caseName(const testing::TestParamInfo<ReferenceScheme> &info) {
    const ReferenceScheme &scheme = info.param;
    std::string name = scheme.name + (scheme.dark ? "_dark_" : "_light_");
    if (scheme.contrastLevel == 0.0) {
        name += "standard";
    } else {
        char level[16];
        std::snprintf(level, sizeof level, "%.1f", std::abs(scheme.contrastLevel));
        name += std::string(scheme.contrastLevel < 0.0 ? "contrast_minus_" : "contrast_") + level;
    }
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class TonalSpotScheme : public testing::TestWithParam<ReferenceScheme> {};

TEST_P(TonalSpotScheme, EveryRoleMatchesTheReference) {
    const ReferenceScheme &reference = GetParam();
    // The app's own scheme goes through its own entry point.
    const bool standardLight = !reference.dark && reference.contrastLevel == 0.0;
    const ColorScheme scheme = standardLight ? tonalSpotLightScheme(reference.seed)
                                             : tonalSpotScheme(reference.seed, reference.dark, reference.contrastLevel);

    for (const ColorRole &role : colorRoles()) {
        const auto expected = reference.roles.find(role.name);
        ASSERT_NE(expected, reference.roles.end()) << "the fixture has no role " << role.name;
        EXPECT_EQ(formatArgb(scheme.*role.value), expected->second) << role.name;
    }
    // Nothing in the reference goes unchecked.
    EXPECT_EQ(reference.roles.size(), colorRoles().size());
}

INSTANTIATE_TEST_SUITE_P(Fixture, TonalSpotScheme, testing::ValuesIn(loadFixture()), caseName);

} // namespace
} // namespace tavero::theme
