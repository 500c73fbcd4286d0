/*
 * Turns a palette's hue and chroma into a colour on demand.
 */
#include "theme/tonal_palette.h"

#include "theme/hct.h"

namespace tavero::theme::detail {

// Keeps no result, so each call solves again.
Argb TonalPalette::tone(double tone) const { return solveHct(m_hue, m_chroma, tone); }

} // namespace tavero::theme::detail
