#pragma once

// HCT: CAM16 hue and chroma with CIE L* as tone. Tone differences map to
// contrast ratios, which is what lets the dynamic-colour rule pick tones for
// legibility. Internal to the theme.

#include "theme/color_space.h"

namespace tavero::theme::detail {

class Hct {
public:
    [[nodiscard]] static Hct fromArgb(Argb argb);
    // The displayable colour nearest to the request: the hue and tone are
    // kept and the chroma is reduced until the colour fits in sRGB.
    [[nodiscard]] static Hct from(double hue, double chroma, double tone);

    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }
    [[nodiscard]] double tone() const { return m_tone; }
    [[nodiscard]] Argb argb() const { return m_argb; }

private:
    explicit Hct(Argb argb);

    Argb m_argb;
    double m_hue;
    double m_chroma;
    double m_tone;
};

// The sRGB colour of the given hue (degrees), chroma and tone, or, when that
// chroma is out of gamut, the most chromatic displayable colour of that hue
// and tone.
[[nodiscard]] Argb solveHct(double hueDegrees, double chroma, double tone);

} // namespace tavero::theme::detail
