/*
 * Stateless conversions that chain in both directions: a packed colour splits into channels, each
 * channel becomes linear light, their weighted sum gives Y, and Y gives L*. The way back ends in
 * rounding to 8 bits, so a round trip returns a nearby value rather than the exact one.
 */
#include "theme/color_space.h"

#include <algorithm>
#include <cmath>

namespace tavero::theme::detail {
namespace {

// CIE constants for the L* curve: epsilon = (6/29)^3, kappa = (29/3)^3.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

// The two branches meet at the threshold: for t = 216/24389 the cube root is 6/29, and the line
// gives (8 + 16) / 116, the same value.
double labF(double t) { return t > kLabEpsilon ? std::pow(t, 1.0 / 3.0) : (kLabKappa * t + 16.0) / 116.0; }

double labInvf(double ft) {
    // Cubing first lets the inverse test against the same epsilon as labF, so both switch branches
    // at the same point.
    const double ft3 = ft * ft * ft;
    return ft3 > kLabEpsilon ? ft3 : (116.0 * ft - 16.0) / kLabKappa;
}

} // namespace

double roundHalfUp(double x) {
    // Taking the floor first sends -2.5 to -2, where std::round would give -3.
    const double floor = std::floor(x);
    return x - floor >= 0.5 ? floor + 1.0 : floor;
}

double clampDouble(double min, double max, double value) { return value < min ? min : (value > max ? max : value); }

double sanitizeDegrees(double degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

Argb argbFromRgb(int red, int green, int blue) {
    // The masks wrap instead of clamping: 256 would become 0, so callers must pass channels
    // already in 0..255.
    return 0xFF000000u | (Argb(red & 255) << 16) | (Argb(green & 255) << 8) | Argb(blue & 255);
}

int redOf(Argb argb) { return int((argb >> 16) & 255); }
int greenOf(Argb argb) { return int((argb >> 8) & 255); }
int blueOf(Argb argb) { return int(argb & 255); }

double linearized(int component) {
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0 : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear) {
    const double normalized = linear / 100.0;
    // Negative input takes the linear branch, which keeps pow away from a negative base; the clamp
    // below then turns it into 0.
    const double encoded = normalized <= 0.0031308 ? normalized * 12.92
                                                   : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(int(roundHalfUp(encoded * 255.0)), 0, 255);
}

Argb argbFromLinrgb(const Vec3 &linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(Argb argb) {
    // Only Y is needed: the middle row of the sRGB (D65) to XYZ matrix.
    const double y = 0.2126 * linearized(redOf(argb)) + 0.7152 * linearized(greenOf(argb)) +
                     0.0722 * linearized(blueOf(argb));
    return 116.0 * labF(y / 100.0) - 16.0;
}

Argb argbFromLstar(double lstar) {
    // For L* 50, Y is about 18.42 and the channel rounds to 119, giving 0xFF777777.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

Vec3 multiply(const Vec3 &v, const std::array<Vec3, 3> &m) {
    return {
        v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
        v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
        v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2],
    };
}

} // namespace tavero::theme::detail
