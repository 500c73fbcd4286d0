/*
 * Holds a scheme as a plain struct with one packed 32-bit colour per role, and pairs it with a
 * compile-time table that makes the same fields reachable by name. Code that knows its role reads
 * the field directly. Code that walks the roles or looks one up by text goes through colorRoles()
 * and applies an entry's member pointer to a scheme, as in scheme.*role.value. The table holds no
 * colours, so one table serves every ColorScheme instance.
 */
#pragma once

// The colour roles of a Material Design 3 scheme. The theme's values come from the
// generated table in brand_scheme.h; this header only names the roles.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavero::theme {

// Every colour role of a Material Design 3 scheme, as opaque ARGB values.
struct ColorScheme {
    // No field has a default: a ColorScheme declared without braces holds indeterminate values,
    // and one made with {} holds zeros, whose alpha is 0 and so not opaque. Since the fields share
    // one type, positional initialisers depend on this order, and a swapped pair still compiles.
    std::uint32_t primary;
    std::uint32_t onPrimary;
    std::uint32_t primaryContainer;
    std::uint32_t onPrimaryContainer;
    std::uint32_t secondary;
    std::uint32_t onSecondary;
    std::uint32_t secondaryContainer;
    std::uint32_t onSecondaryContainer;
    std::uint32_t tertiary;
    std::uint32_t onTertiary;
    std::uint32_t tertiaryContainer;
    std::uint32_t onTertiaryContainer;
    std::uint32_t error;
    std::uint32_t onError;
    std::uint32_t errorContainer;
    std::uint32_t onErrorContainer;
    std::uint32_t background;
    std::uint32_t onBackground;
    std::uint32_t surface;
    std::uint32_t onSurface;
    std::uint32_t surfaceVariant;
    std::uint32_t onSurfaceVariant;
    std::uint32_t outline;
    std::uint32_t outlineVariant;
    std::uint32_t shadow;
    std::uint32_t scrim;
    std::uint32_t inverseSurface;
    // The "on" sits inside this name, so prefixing "on" to "inverseSurface" does not give the key
    // of its partner in the table.
    std::uint32_t inverseOnSurface;
    std::uint32_t inversePrimary;
    std::uint32_t surfaceDim;
    std::uint32_t surfaceBright;
    std::uint32_t surfaceContainerLowest;
    std::uint32_t surfaceContainerLow;
    std::uint32_t surfaceContainer;
    std::uint32_t surfaceContainerHigh;
    std::uint32_t surfaceContainerHighest;
    std::uint32_t surfaceTint;
};

// A role's Material name ("onPrimaryContainer") and its field in ColorScheme.
struct ColorRole {
    // Views a string literal in the table below, so it stays valid for the whole run.
    std::string_view name;
    std::uint32_t ColorScheme::*value;
};

// The length is written out, so a new role needs a field, an entry and a larger count. Too many
// entries fail to compile, but too few leave trailing ones with an empty name and a null member
// pointer, which must not be applied to a scheme. Keep the entries in field order, which
// colorRoles() promises its callers.
inline constexpr std::array<ColorRole, 37> colorRoleTable{{
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"surfaceTint", &ColorScheme::surfaceTint},
}};

// All roles of ColorScheme, in declaration order.
[[nodiscard]] constexpr std::span<const ColorRole> colorRoles() { return colorRoleTable; }

} // namespace tavero::theme
