#pragma once

// A tonal palette: one hue and chroma, any tone from 0 (black) to 100 (white).
// Internal to the theme.

#include "theme/color_space.h"

namespace tavero::theme::detail {

class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }
    // The colour of this palette at `tone`, reduced in chroma where needed to
    // stay displayable.
    [[nodiscard]] Argb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace tavero::theme::detail
