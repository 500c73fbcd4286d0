#pragma once

// sRGB, linear RGB, CIE XYZ and L* conversions shared by the colour maths.
// Internal to the theme: the public entry point is material_color.h.

#include <array>
#include <cstdint>

namespace tavero::theme::detail {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

// Rounds like ECMAScript's Math.round (ties towards +infinity), so that tones
// and channels land on the same integers as the reference implementation.
[[nodiscard]] double roundHalfUp(double x);

[[nodiscard]] double clampDouble(double min, double max, double value);
[[nodiscard]] double sanitizeDegrees(double degrees); // into [0, 360)

[[nodiscard]] Argb argbFromRgb(int red, int green, int blue);
[[nodiscard]] int redOf(Argb argb);
[[nodiscard]] int greenOf(Argb argb);
[[nodiscard]] int blueOf(Argb argb);

// One 8-bit sRGB channel to linear light in 0..100, and back (rounded, clamped).
[[nodiscard]] double linearized(int component);
[[nodiscard]] int delinearized(double linear);
[[nodiscard]] Argb argbFromLinrgb(const Vec3 &linrgb);

// Relative luminance Y (0..100) and CIE lightness L* (0..100).
[[nodiscard]] double yFromLstar(double lstar);
[[nodiscard]] double lstarFromY(double y);
[[nodiscard]] double lstarFromArgb(Argb argb);
[[nodiscard]] Argb argbFromLstar(double lstar);

// Row-by-row product of a 3x3 matrix with a column vector.
[[nodiscard]] Vec3 multiply(const Vec3 &v, const std::array<Vec3, 3> &m);

} // namespace tavero::theme::detail
