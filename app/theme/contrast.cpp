#include "theme/contrast.h"

#include "theme/color_space.h"

#include <cmath>

namespace tavero::theme::detail::contrast {
namespace {

double ratioOfYs(double y1, double y2) {
    const double lighterY = y1 > y2 ? y1 : y2;
    const double darkerY = lighterY == y2 ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}

// The ratio may miss by up to this much and still count as reached, so that
// rounding in the luminance maths does not rule out a tone.
constexpr double kRatioTolerance = 0.04;

// Added to or taken from the exact tone, so that the later mapping of a tone
// into the sRGB gamut still keeps at least the requested ratio.
constexpr double kGamutMargin = 0.4;

} // namespace

double ratioOfTones(double toneA, double toneB) {
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > kRatioTolerance) return -1.0;
    const double result = lstarFromY(lightY) + kGamutMargin;
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > kRatioTolerance) return -1.0;
    const double result = lstarFromY(darkY) - kGamutMargin;
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

double lighterUnsafe(double tone, double ratio) {
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace tavero::theme::detail::contrast
