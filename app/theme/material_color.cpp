/*
 * Turns one seed colour into a full set of Material colour roles. Each role is a fixed record of
 * functions that take a scheme, so the same record serves light, dark and every contrast level.
 * tonalSpotScheme() builds a DynamicScheme of six palettes, five of them placed by the seed's hue,
 * then walks kRoleRules, resolves each role against that scheme and stores the result through a
 * member pointer. colorRoles() publishes names and fields from that same table, so the two cannot
 * drift apart. Nothing is kept between calls except the immutable role records and tables.
 */
#include "theme/material_color.h"

#include "theme/dynamic_color.h"
#include "theme/hct.h"

#include <array>

namespace tavero::theme {
namespace {

using detail::ContrastCurve;
using detail::DynamicColor;
using detail::DynamicScheme;
using detail::TonalPalette;
using detail::ToneDeltaPair;
using detail::TonePolarity;

// These selectors let a role name its palette before a scheme exists: the record stores the
// function, and the palette is looked up when a scheme is passed in. They return references into
// that scheme, so a result must not outlive it.
const TonalPalette &primaryPalette(const DynamicScheme &s) { return s.primary; }
const TonalPalette &secondaryPalette(const DynamicScheme &s) { return s.secondary; }
const TonalPalette &tertiaryPalette(const DynamicScheme &s) { return s.tertiary; }
const TonalPalette &neutralPalette(const DynamicScheme &s) { return s.neutral; }
const TonalPalette &neutralVariantPalette(const DynamicScheme &s) { return s.neutralVariant; }
const TonalPalette &errorPalette(const DynamicScheme &s) { return s.error; }

// The role definitions of the dynamic-colour rule. Each is built once; roles
// refer to their background and partner roles by identity.
namespace roles {

// Declared ahead because roles refer to each other in both directions. highestSurface() needs the
// two surfaces, and primary() names primaryContainer() before its definition, which in turn names
// primary().
const DynamicColor &surfaceDim();
const DynamicColor &surfaceBright();
const DynamicColor &inverseSurface();
const DynamicColor &primary();
const DynamicColor &primaryContainer();
const DynamicColor &secondary();
const DynamicColor &secondaryContainer();
const DynamicColor &tertiary();
const DynamicColor &tertiaryContainer();
const DynamicColor &error();
const DynamicColor &errorContainer();
const DynamicColor &background();

// Adapts a role getter without parameters to the signature that takes a scheme, for roles whose
// background is the same in light and dark. The getter is a template argument, so the record only
// refers to the function; Role() runs when a colour is resolved.
template <const DynamicColor &(*Role)()> const DynamicColor &on(const DynamicScheme &) { return Role(); }

// The surface furthest from the content's tone, against which accents are judged.
const DynamicColor &highestSurface(const DynamicScheme &s) { return s.isDark ? surfaceBright() : surfaceDim(); }

// Ties a container to its accent. Both partners store the same instantiation, container first, so
// they work from one description of the pair. It has to stay a function: if primary() called
// primaryContainer() while its own static was being built, that would call primary() again and
// re-enter the unfinished initialisation. The base tones, 40 and 90 in light or 80 and 30 in dark,
// start 50 apart, well over the 10 asked for.
template <const DynamicColor &(*Container)(), const DynamicColor &(*Accent)()>
ToneDeltaPair containerPair(const DynamicScheme &) {
    return {&Container(), &Accent(), 10.0, TonePolarity::Nearer, false};
}

// Contrast targets shared by several roles, for levels -1, 0, 0.5 and 1.
constexpr ContrastCurve kAccentCurve{3.0, 4.5, 7.0, 7.0};
// A ratio of 1 is what two equal tones have, so up to standard contrast a container may blend into
// the surface; a visible difference is only asked for from 0.5 upwards.
constexpr ContrastCurve kContainerCurve{1.0, 1.0, 3.0, 4.5};
// The last value, 21, is the ratio of black on white, the largest there can be.
constexpr ContrastCurve kOnAccentCurve{4.5, 7.0, 11.0, 21.0};
constexpr ContrastCurve kOnContainerCurve{3.0, 4.5, 7.0, 11.0};

// The pattern for all roles below: a function-local static, built on first use and alive until the
// program ends. Callers must keep the reference and not copy the record, since a copy has another
// address and would no longer match by identity. Designated initialisers must follow the member
// order of DynamicColor.
const DynamicColor &background() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 6.0 : 98.0; },
        .isBackground = true,
    };
    return role;
}

// Judged against background itself and not highestSurface, with a lower curve than onSurface. Tone
// 10 on 98 gives about 16 to 1, far above the 3 asked for at standard contrast.
const DynamicColor &onBackground() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 10.0; },
        .background = on<background>,
        .contrastCurve = ContrastCurve{3.0, 3.0, 4.5, 7.0},
    };
    return role;
}

// Same tones as background, but a separate record, so that each can be referred to or changed
// alone.
const DynamicColor &surface() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 6.0 : 98.0; },
        .isBackground = true,
    };
    return role;
}

// In light mode this is the darkest of the neutral surfaces, and it darkens as contrast rises: 87
// at level 0, 80 at 0.5, 75 at 1. In dark mode it stays at 6, the tone of surface.
const DynamicColor &surfaceDim() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                // A temporary curve is used here as a table of tones, not of contrast ratios; at()
                // picks the tone for the scheme's level.
                return s.isDark ? 6.0 : ContrastCurve{87.0, 87.0, 80.0, 75.0}.at(s.contrastLevel);
            },
        .isBackground = true,
    };
    return role;
}

// Mirror image of surfaceDim: fixed at 98 in light, and in dark the lightest neutral surface,
// rising from 24 to 34.
const DynamicColor &surfaceBright() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{24.0, 24.0, 29.0, 34.0}.at(s.contrastLevel) : 98.0;
            },
        .isBackground = true,
    };
    return role;
}

// Start of the container ladder. In dark mode it moves against the others, from 4 down to 0 as
// contrast rises, which widens the steps between the containers.
const DynamicColor &surfaceContainerLowest() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{4.0, 4.0, 2.0, 0.0}.at(s.contrastLevel) : 100.0;
            },
        .isBackground = true,
    };
    return role;
}

// The ladder keeps its order at each level its curves list. At level 0 the light tones run 100,
// 96, 94, 92, 90 and the dark ones 4, 10, 12, 17, 22; a changed value should keep that sequence.
const DynamicColor &surfaceContainerLow() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{10.0, 10.0, 11.0, 12.0}.at(s.contrastLevel)
                                : ContrastCurve{96.0, 96.0, 96.0, 95.0}.at(s.contrastLevel);
            },
        .isBackground = true,
    };
    return role;
}

const DynamicColor &surfaceContainer() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{12.0, 12.0, 16.0, 20.0}.at(s.contrastLevel)
                                : ContrastCurve{94.0, 94.0, 92.0, 90.0}.at(s.contrastLevel);
            },
        .isBackground = true,
    };
    return role;
}

// At level 1 this is 85 in light and 25 in dark, midway between surfaceContainer and
// surfaceContainerHighest.
const DynamicColor &surfaceContainerHigh() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{17.0, 17.0, 21.0, 25.0}.at(s.contrastLevel)
                                : ContrastCurve{92.0, 92.0, 88.0, 85.0}.at(s.contrastLevel);
            },
        .isBackground = true,
    };
    return role;
}

// Must stay inside the limits set by surfaceDim and surfaceBright, because content is judged
// against those two. At level 0 that is 90 against 87 in light and 22 against 24 in dark; at level
// 1 it is 80 against 75 and 30 against 34.
const DynamicColor &surfaceContainerHighest() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone =
            [](const DynamicScheme &s) {
                return s.isDark ? ContrastCurve{22.0, 22.0, 26.0, 30.0}.at(s.contrastLevel)
                                : ContrastCurve{90.0, 90.0, 84.0, 80.0}.at(s.contrastLevel);
            },
        .isBackground = true,
    };
    return role;
}

// Measured against the surface nearest to its own tone, so the contrast on the other container
// surfaces is at least as high. In light mode, tone 10 on surfaceDim's 87 gives about 12 to 1,
// where 7 is asked for.
const DynamicColor &onSurface() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 10.0; },
        .background = highestSurface,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

const DynamicColor &surfaceVariant() {
    static const DynamicColor role{
        .palette = neutralVariantPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
    };
    return role;
}

// Softer than onSurface in both tone and curve: 30 on 87 gives about 6.7 to 1 in light, against a
// target of 4.5.
const DynamicColor &onSurfaceVariant() {
    static const DynamicColor role{
        .palette = neutralVariantPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 30.0; },
        .background = highestSurface,
        .contrastCurve = kOnContainerCurve,
    };
    return role;
}

// Runs against the mode, dark in a light scheme and light in a dark one. Content on it therefore
// needs its own roles, inverseOnSurface and inversePrimary, which name it as their background.
const DynamicColor &inverseSurface() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 20.0; },
    };
    return role;
}

// Light mode puts tone 95 on 20, about 11.6 to 1; dark mode puts 20 on 90, about 10 to 1. Both
// clear the target of 7.
const DynamicColor &inverseOnSurface() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 20.0 : 95.0; },
        .background = on<inverseSurface>,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

// Has to be visible as a line, not readable as text, hence 3 at standard contrast: tone 50 on 87
// gives about 3.2 to 1.
const DynamicColor &outline() {
    static const DynamicColor role{
        .palette = neutralVariantPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 60.0 : 50.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1.5, 3.0, 4.5, 7.0},
    };
    return role;
}

// A fainter line than outline: with a target of 1 at standard contrast, its tone 80 may sit close
// to surfaceDim's 87. From level 0.5 it must reach 3.
const DynamicColor &outlineVariant() {
    static const DynamicColor role{
        .palette = neutralVariantPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 80.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1.0, 1.0, 3.0, 4.5},
    };
    return role;
}

// Tone 0 is black whatever the hue and chroma, so the palette chosen here does not show. The same
// goes for scrim.
const DynamicColor &shadow() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &) { return 0.0; },
    };
    return role;
}

const DynamicColor &scrim() {
    static const DynamicColor role{
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &) { return 0.0; },
    };
    return role;
}

// Starts from the same tones as primary but names no background, curve or partner, so nothing here
// ties it to the contrast level.
const DynamicColor &surfaceTint() {
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
    };
    return role;
}

// Accent roles: each accent and its container keep 10 tones apart, and each
// "on" role reaches its contrast target against the role it is drawn on.

const DynamicColor &primary() {
    // Tone 40 on surfaceDim's 87 gives about 4.6 to 1, just over the 4.5 asked for at standard
    // contrast, so there is little room to lighten either. At level 0.5 the surface drops to 80
    // and the target rises to 7, while tone 40 alone would give 3.8; the curve covers that case.
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kAccentCurve,
        .toneDeltaPair = containerPair<primaryContainer, primary>,
    };
    return role;
}

// Follows primary rather than a surface, so it is judged against the tone primary ends up with. In
// dark mode, 20 on 80 gives about 7.7 to 1.
const DynamicColor &onPrimary() {
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 20.0 : 100.0; },
        .background = on<primary>,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

// Names the same pair as primary(), in the same order. Tone 90 beside surfaceDim's 87 is barely a
// contrast, about 1.1 to 1, which kContainerCurve accepts up to standard contrast.
const DynamicColor &primaryContainer() {
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kContainerCurve,
        .toneDeltaPair = containerPair<primaryContainer, primary>,
    };
    return role;
}

// Tones 30 and 90 swap places with the container's between the modes, so both give about 7.2 to 1
// at standard contrast.
const DynamicColor &onPrimaryContainer() {
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 30.0; },
        .background = on<primaryContainer>,
        .contrastCurve = kOnContainerCurve,
    };
    return role;
}

// An accent for use on inverseSurface, so it takes primary's tone from the opposite mode: 80 in
// light, 40 in dark.
const DynamicColor &inversePrimary() {
    static const DynamicColor role{
        .palette = primaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 40.0 : 80.0; },
        .background = on<inverseSurface>,
        .contrastCurve = kAccentCurve,
    };
    return role;
}

// The secondary, tertiary and error groups repeat the tones, curves and pairing of the primary
// group; only the palette differs. A change to one group's tones or curves has to be repeated in
// the others to keep them alike.
const DynamicColor &secondary() {
    static const DynamicColor role{
        .palette = secondaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kAccentCurve,
        .toneDeltaPair = containerPair<secondaryContainer, secondary>,
    };
    return role;
}

const DynamicColor &onSecondary() {
    static const DynamicColor role{
        .palette = secondaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 20.0 : 100.0; },
        .background = on<secondary>,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

const DynamicColor &secondaryContainer() {
    static const DynamicColor role{
        .palette = secondaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kContainerCurve,
        .toneDeltaPair = containerPair<secondaryContainer, secondary>,
    };
    return role;
}

const DynamicColor &onSecondaryContainer() {
    static const DynamicColor role{
        .palette = secondaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 30.0; },
        .background = on<secondaryContainer>,
        .contrastCurve = kOnContainerCurve,
    };
    return role;
}

const DynamicColor &tertiary() {
    static const DynamicColor role{
        .palette = tertiaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kAccentCurve,
        .toneDeltaPair = containerPair<tertiaryContainer, tertiary>,
    };
    return role;
}

const DynamicColor &onTertiary() {
    static const DynamicColor role{
        .palette = tertiaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 20.0 : 100.0; },
        .background = on<tertiary>,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

const DynamicColor &tertiaryContainer() {
    static const DynamicColor role{
        .palette = tertiaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kContainerCurve,
        .toneDeltaPair = containerPair<tertiaryContainer, tertiary>,
    };
    return role;
}

const DynamicColor &onTertiaryContainer() {
    static const DynamicColor role{
        .palette = tertiaryPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 30.0; },
        .background = on<tertiaryContainer>,
        .contrastCurve = kOnContainerCurve,
    };
    return role;
}

// Its palette has a fixed hue and chroma, so unlike the other accents this colour does not follow
// the seed.
const DynamicColor &error() {
    static const DynamicColor role{
        .palette = errorPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kAccentCurve,
        .toneDeltaPair = containerPair<errorContainer, error>,
    };
    return role;
}

const DynamicColor &onError() {
    static const DynamicColor role{
        .palette = errorPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 20.0 : 100.0; },
        .background = on<error>,
        .contrastCurve = kOnAccentCurve,
    };
    return role;
}

const DynamicColor &errorContainer() {
    static const DynamicColor role{
        .palette = errorPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = kContainerCurve,
        .toneDeltaPair = containerPair<errorContainer, error>,
    };
    return role;
}

const DynamicColor &onErrorContainer() {
    static const DynamicColor role{
        .palette = errorPalette,
        .tone = [](const DynamicScheme &s) { return s.isDark ? 90.0 : 30.0; },
        .background = on<errorContainer>,
        .contrastCurve = kOnContainerCurve,
    };
    return role;
}

} // namespace roles

// Each field of ColorScheme with its Material name and the rule that fills it.
struct RoleRule {
    std::string_view name;
    // A pointer to the member, not to a value, so one table can fill or read any ColorScheme.
    std::uint32_t ColorScheme::*value;
    // The getter rather than the record, which lets the table be constexpr while the records are
    // built on first use.
    const DynamicColor &(*rule)();
};

// Rows follow the declaration order of ColorScheme, which colorRoles() promises to its callers.
// The size is written out by hand: with fewer rows than 37, the rest would be zeroed and hold a
// null rule, which tonalSpotScheme() would call. A new role needs a field, a row and a larger
// size.
constexpr std::array<RoleRule, 37> kRoleRules{{
    {"primary", &ColorScheme::primary, roles::primary},
    {"onPrimary", &ColorScheme::onPrimary, roles::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer, roles::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, roles::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary, roles::secondary},
    {"onSecondary", &ColorScheme::onSecondary, roles::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer, roles::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, roles::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary, roles::tertiary},
    {"onTertiary", &ColorScheme::onTertiary, roles::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer, roles::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, roles::onTertiaryContainer},
    {"error", &ColorScheme::error, roles::error},
    {"onError", &ColorScheme::onError, roles::onError},
    {"errorContainer", &ColorScheme::errorContainer, roles::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer, roles::onErrorContainer},
    {"background", &ColorScheme::background, roles::background},
    {"onBackground", &ColorScheme::onBackground, roles::onBackground},
    {"surface", &ColorScheme::surface, roles::surface},
    {"onSurface", &ColorScheme::onSurface, roles::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant, roles::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, roles::onSurfaceVariant},
    {"outline", &ColorScheme::outline, roles::outline},
    {"outlineVariant", &ColorScheme::outlineVariant, roles::outlineVariant},
    {"shadow", &ColorScheme::shadow, roles::shadow},
    {"scrim", &ColorScheme::scrim, roles::scrim},
    {"inverseSurface", &ColorScheme::inverseSurface, roles::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface, roles::inverseOnSurface},
    {"inversePrimary", &ColorScheme::inversePrimary, roles::inversePrimary},
    {"surfaceDim", &ColorScheme::surfaceDim, roles::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright, roles::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, roles::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, roles::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer, roles::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh, roles::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, roles::surfaceContainerHighest},
    {"surfaceTint", &ColorScheme::surfaceTint, roles::surfaceTint},
}};

// Copies name and field out of kRoleRules at compile time and leaves the rule behind, so the
// public header needs no knowledge of DynamicColor. Inside the lambda the local array hides the
// namespace of the same name.
constexpr auto kColorRoles = [] {
    std::array<ColorRole, kRoleRules.size()> roles{};
    for (std::size_t i = 0; i < roles.size(); ++i)
        roles[i] = {kRoleRules[i].name, kRoleRules[i].value};
    return roles;
}();

// Only the seed's hue is used; its chroma and tone are dropped, so a pale seed still gets a
// primary palette of chroma 36. The tertiary hue is normalised because adding 60 can pass a full
// turn: 320 becomes 380, the same direction as 20.
DynamicScheme makeTonalSpot(std::uint32_t seedArgb, bool dark, double contrastLevel) {
    const double hue = detail::Hct::fromArgb(seedArgb).hue();
    return DynamicScheme{
        .isDark = dark,
        .contrastLevel = contrastLevel,
        .primary = TonalPalette(hue, 36.0),
        .secondary = TonalPalette(hue, 16.0),
        .tertiary = TonalPalette(detail::sanitizeDegrees(hue + 60.0), 24.0),
        .neutral = TonalPalette(hue, 6.0),
        .neutralVariant = TonalPalette(hue, 8.0),
        .error = TonalPalette(25.0, 84.0),
    };
}

} // namespace

// The span views an array with static storage, so it stays valid for the whole run and callers may
// keep it.
std::span<const ColorRole> colorRoles() { return kColorRoles; }

// Rules read only the scheme, not colours already stored, so the order of the rows has no effect
// on the result.
ColorScheme tonalSpotScheme(std::uint32_t seedArgb, bool dark, double contrastLevel) {
    const DynamicScheme scheme = makeTonalSpot(seedArgb, dark, contrastLevel);
    // Zeroed first, so a field without a row would come out as 0, fully transparent black, and not
    // as an indeterminate value.
    ColorScheme colors{};
    for (const RoleRule &role : kRoleRules)
        colors.*role.value = role.rule().argb(scheme);
    return colors;
}

// Level 0 selects the second value of each contrast curve.
ColorScheme tonalSpotLightScheme(std::uint32_t seedArgb) { return tonalSpotScheme(seedArgb, false, 0.0); }

} // namespace tavero::theme
