#include "theme/dynamic_color.h"

#include "theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace tavero::theme::detail {
namespace {

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

bool inAwkwardBand(double tone) { return 50.0 <= tone && tone < 60.0; }

// Resolves one role of a tone-delta pair: both tones first meet their own
// contrast targets, then the farther one moves out (or the nearer one in) to
// keep the pair's distance, and finally both leave the 50..59 band.
double resolvePairTone(const DynamicColor &self, const DynamicScheme &scheme) {
    const ToneDeltaPair pair = self.toneDeltaPair(scheme);
    const bool decreasingContrast = scheme.contrastLevel < 0.0;
    const double bgTone = self.background(scheme).resolvedTone(scheme);

    const bool aIsNearer = pair.polarity == TonePolarity::Nearer ||
                           (pair.polarity == TonePolarity::Lighter && !scheme.isDark) ||
                           (pair.polarity == TonePolarity::Darker && scheme.isDark);
    const DynamicColor &nearer = aIsNearer ? *pair.roleA : *pair.roleB;
    const DynamicColor &farther = aIsNearer ? *pair.roleB : *pair.roleA;
    const bool amNearer = &self == &nearer;
    const double expansionDir = scheme.isDark ? 1.0 : -1.0;
    const double delta = pair.delta;

    const double nContrast = nearer.contrastCurve->at(scheme.contrastLevel);
    const double fContrast = farther.contrastCurve->at(scheme.contrastLevel);

    // A tone that already reaches its target is left as it is.
    const double nInitialTone = nearer.tone(scheme);
    double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast ? nInitialTone
                                                                             : foregroundTone(bgTone, nContrast);
    const double fInitialTone = farther.tone(scheme);
    double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast ? fInitialTone
                                                                             : foregroundTone(bgTone, fContrast);

    if (decreasingContrast) {
        // With reduced contrast, both go to the bare minimum that meets the target.
        nTone = foregroundTone(bgTone, nContrast);
        fTone = foregroundTone(bgTone, fContrast);
    }

    if ((fTone - nTone) * expansionDir < delta) {
        fTone = clampDouble(0.0, 100.0, nTone + delta * expansionDir);
        if ((fTone - nTone) * expansionDir < delta) nTone = clampDouble(0.0, 100.0, fTone - delta * expansionDir);
    }

    const auto moveBothOutOfBand = [&] {
        if (expansionDir > 0.0) {
            nTone = 60.0;
            fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
            nTone = 49.0;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        }
    };
    if (inAwkwardBand(nTone)) {
        moveBothOutOfBand();
    } else if (inAwkwardBand(fTone)) {
        if (pair.stayTogether)
            moveBothOutOfBand();
        else
            fTone = expansionDir > 0.0 ? 60.0 : 49.0;
    }
    return amNearer ? nTone : fTone;
}

// Resolves a role that sits on a background role, or on nothing.
double resolveSingleTone(const DynamicColor &self, const DynamicScheme &scheme) {
    double answer = self.tone(scheme);
    if (self.background == nullptr) return answer;

    const double bgTone = self.background(scheme).resolvedTone(scheme);
    const double desiredRatio = self.contrastCurve->at(scheme.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio) answer = foregroundTone(bgTone, desiredRatio);
    if (scheme.contrastLevel < 0.0) answer = foregroundTone(bgTone, desiredRatio);
    if (self.isBackground && inAwkwardBand(answer))
        answer = contrast::ratioOfTones(49.0, bgTone) >= desiredRatio ? 49.0 : 60.0;

    return answer;
}

} // namespace

double ContrastCurve::at(double contrastLevel) const {
    if (contrastLevel <= -1.0) return low;
    if (contrastLevel < 0.0) return lerp(low, normal, (contrastLevel - -1.0) / 1.0);
    if (contrastLevel < 0.5) return lerp(normal, medium, (contrastLevel - 0.0) / 0.5);
    if (contrastLevel < 1.0) return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

double DynamicColor::resolvedTone(const DynamicScheme &scheme) const {
    return toneDeltaPair != nullptr ? resolvePairTone(*this, scheme) : resolveSingleTone(*this, scheme);
}

Argb DynamicColor::argb(const DynamicScheme &scheme) const { return palette(scheme).tone(resolvedTone(scheme)); }

bool tonePrefersLightForeground(double tone) { return roundHalfUp(tone) < 60.0; }

double foregroundTone(double backgroundTone, double ratio) {
    const double lighterTone = contrast::lighterUnsafe(backgroundTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(backgroundTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, backgroundTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, backgroundTone);
    if (tonePrefersLightForeground(backgroundTone)) {
        // When neither direction reaches a high target and they miss by about
        // the same, light still wins, so the role does not flip to dark.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio &&
                                          darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

} // namespace tavero::theme::detail
