#pragma once

// Material Design 3 colour roles derived from one seed colour by the
// dynamic-colour rule, tonal-spot variant. Pure C++: the QML theme reads its
// colours from here.

#include <cstdint>
#include <span>
#include <string_view>

namespace tavero::theme {

// Every colour role of a Material Design 3 scheme, as opaque ARGB values.
struct ColorScheme {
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
    std::string_view name;
    std::uint32_t ColorScheme::*value;
};

// All roles of ColorScheme, in declaration order.
[[nodiscard]] std::span<const ColorRole> colorRoles();

// The tonal-spot scheme of `seedArgb`: primary at chroma 36 of the seed's hue,
// secondary at 16, tertiary 60 degrees on at 24, neutrals at 6 and 8, error
// at hue 25 and chroma 84. `contrastLevel` runs from -1 (reduced) through 0
// (standard) to 1 (highest).
[[nodiscard]] ColorScheme tonalSpotScheme(std::uint32_t seedArgb, bool dark, double contrastLevel);

// The light tonal-spot scheme at standard contrast: the one the app uses.
[[nodiscard]] ColorScheme tonalSpotLightScheme(std::uint32_t seedArgb);

} // namespace tavero::theme
