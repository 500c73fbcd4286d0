#pragma once

// WCAG contrast ratios between tones (L*), and the tones that reach a given
// ratio against another. Internal to the theme.

namespace tavero::theme::detail::contrast {

// From 1 (equal luminance) to 21 (black on white); tones are clamped to 0..100.
[[nodiscard]] double ratioOfTones(double toneA, double toneB);

// The lightest tone darker than `tone` (or darkest lighter than it) with at
// least `ratio` against it; -1 when no tone in 0..100 gets there.
[[nodiscard]] double darker(double tone, double ratio);
[[nodiscard]] double lighter(double tone, double ratio);

// As above, but falls back to black or white when the ratio is out of reach.
[[nodiscard]] double darkerUnsafe(double tone, double ratio);
[[nodiscard]] double lighterUnsafe(double tone, double ratio);

} // namespace tavero::theme::detail::contrast
