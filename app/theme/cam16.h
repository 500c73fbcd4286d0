#pragma once

// The CAM16 colour appearance model under the standard viewing conditions that
// Material colour uses: D65 white, adapting luminance of an L* 50 grey
// background, average surround. Internal to the theme.

#include "theme/color_space.h"

namespace tavero::theme::detail {

struct ViewingConditions {
    double n;
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    Vec3 rgbD;
    double fl;
    double fLRoot;
    double z;

    [[nodiscard]] static const ViewingConditions &standard();
};

// The two CAM16 correlates that HCT takes from a colour: hue angle in degrees
// and chroma.
struct Cam16 {
    double hue;
    double chroma;

    [[nodiscard]] static Cam16 fromArgb(Argb argb);
};

} // namespace tavero::theme::detail
