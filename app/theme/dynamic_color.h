#pragma once

// The dynamic-colour rule: a colour role is a palette plus a preferred tone,
// adjusted against the role it sits on until it reaches its contrast target,
// and kept a fixed tone apart from its partner role (for example primary and
// primary container). Internal to the theme.

#include "theme/color_space.h"
#include "theme/tonal_palette.h"

#include <optional>

namespace tavero::theme::detail {

// The palettes and settings that every role of one scheme resolves against.
struct DynamicScheme {
    bool isDark;
    // -1 (reduced) .. 0 (standard) .. 1 (highest).
    double contrastLevel;
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;
};

// A contrast-ratio target for each contrast level, interpolated in between.
struct ContrastCurve {
    double low;    // contrast level -1
    double normal; // 0
    double medium; // 0.5
    double high;   // 1

    [[nodiscard]] double at(double contrastLevel) const;
};

// Which of a pair sits nearer to the background's tone.
enum class TonePolarity { Darker, Lighter, Nearer, Farther };

struct DynamicColor;

// Two roles whose tones must stay at least `delta` apart.
struct ToneDeltaPair {
    const DynamicColor *roleA;
    const DynamicColor *roleB;
    double delta;
    TonePolarity polarity;
    // Whether both move when one would fall into the 50..59 tone band.
    bool stayTogether;
};

struct DynamicColor {
    using PaletteOf = const TonalPalette &(*)(const DynamicScheme &);
    using ToneOf = double (*)(const DynamicScheme &);
    using ColorOf = const DynamicColor &(*)(const DynamicScheme &);
    using PairOf = ToneDeltaPair (*)(const DynamicScheme &);

    PaletteOf palette;
    ToneOf tone;
    // Background roles avoid the 50..59 tone band, where neither black nor
    // white text reads well on them.
    bool isBackground = false;
    ColorOf background = nullptr;
    std::optional<ContrastCurve> contrastCurve = std::nullopt;
    PairOf toneDeltaPair = nullptr;

    // The tone of this role in `scheme`, after all contrast adjustments.
    [[nodiscard]] double resolvedTone(const DynamicScheme &scheme) const;
    [[nodiscard]] Argb argb(const DynamicScheme &scheme) const;
};

// The tone that reaches `ratio` against `backgroundTone`, preferring light
// text on dark backgrounds and dark text on light ones.
[[nodiscard]] double foregroundTone(double backgroundTone, double ratio);
[[nodiscard]] bool tonePrefersLightForeground(double tone);

} // namespace tavero::theme::detail
