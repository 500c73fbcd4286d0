/*
 * Builds the application's theme as plain values and hands it to QML. taveroTheme() starts from
 * the brand's stored scheme, replaces two of its colours, then fills the font scale and the style
 * of each component from that scheme and a few fixed colours. The Theme constructor calls it once
 * and converts the finished scheme to QColor with paletteOf(), so the replaced colours reach QML
 * too. After construction nothing changes.
 */
#include "theme/theme.h"

#include "theme/brand_scheme.h"

#include <QQmlEngine>
#include <QString>

#include <algorithm>

namespace tavero::theme {
namespace {

// Written as 0xAARRGGBB. The leading FF is needed: toColor() reads alpha from that byte, so
// 0x00FFF7F0 would be fully transparent.
constexpr std::uint32_t pageOffWhite = 0xFFFFF7F0;
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t nearBlack = 0xFF111111;
constexpr std::uint32_t slateGrey = 0xFF667085;
constexpr std::uint32_t redAccent = 0xFFFF5252;
constexpr std::uint32_t stoneOutline = 0xFFE7E5E4;

// Roboto carries ₹, × and ·, which the desk's figures and lines use.
const QString family = QStringLiteral("Roboto");

// Sizes are in pixels, so text does not scale with the screen's point size; setPixelSize() takes a
// whole number above zero, hence the rounding. Tracking is an absolute distance added between
// letters, not a percentage.
QFont typeRole(qreal pixelSize, int weight, qreal tracking) {
    QFont font(family);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// Assigns each font of TypeScale. One left out would keep the default QFont, the application's
// font, without any error.
TypeScale materialTypeScale() {
    TypeScale scale;
    scale.displaySmall = typeRole(36, 400, 0);
    scale.headlineLarge = typeRole(32, 400, 0);
    scale.headlineMedium = typeRole(28, 400, 0);
    scale.headlineSmall = typeRole(24, 400, 0);
    scale.titleLarge = typeRole(22, 400, 0);
    scale.titleMedium = typeRole(16, 500, 0.15);
    scale.titleSmall = typeRole(14, 500, 0.1);
    scale.bodyLarge = typeRole(16, 400, 0.5);
    scale.bodyMedium = typeRole(14, 400, 0.25);
    scale.bodySmall = typeRole(12, 400, 0.4);
    scale.labelLarge = typeRole(14, 500, 0.1);
    scale.labelMedium = typeRole(12, 500, 0.5);
    scale.labelSmall = typeRole(11, 500, 0.5);
    return scale;
}

// Copied by name, field by field, since QML properties need real QColor members. A role added to
// ColorScheme must also be added here and to ColorPalette; a QColor that is not assigned stays
// invalid.
ColorPalette paletteOf(const ColorScheme &scheme) {
    ColorPalette palette;
    palette.primary = toColor(scheme.primary);
    palette.onPrimary = toColor(scheme.onPrimary);
    palette.primaryContainer = toColor(scheme.primaryContainer);
    palette.onPrimaryContainer = toColor(scheme.onPrimaryContainer);
    palette.secondary = toColor(scheme.secondary);
    palette.onSecondary = toColor(scheme.onSecondary);
    palette.secondaryContainer = toColor(scheme.secondaryContainer);
    palette.onSecondaryContainer = toColor(scheme.onSecondaryContainer);
    palette.tertiary = toColor(scheme.tertiary);
    palette.onTertiary = toColor(scheme.onTertiary);
    palette.tertiaryContainer = toColor(scheme.tertiaryContainer);
    palette.onTertiaryContainer = toColor(scheme.onTertiaryContainer);
    palette.error = toColor(scheme.error);
    palette.onError = toColor(scheme.onError);
    palette.errorContainer = toColor(scheme.errorContainer);
    palette.onErrorContainer = toColor(scheme.onErrorContainer);
    palette.background = toColor(scheme.background);
    palette.onBackground = toColor(scheme.onBackground);
    palette.surface = toColor(scheme.surface);
    palette.onSurface = toColor(scheme.onSurface);
    palette.surfaceVariant = toColor(scheme.surfaceVariant);
    palette.onSurfaceVariant = toColor(scheme.onSurfaceVariant);
    palette.outline = toColor(scheme.outline);
    palette.outlineVariant = toColor(scheme.outlineVariant);
    palette.shadow = toColor(scheme.shadow);
    palette.scrim = toColor(scheme.scrim);
    palette.inverseSurface = toColor(scheme.inverseSurface);
    palette.inverseOnSurface = toColor(scheme.inverseOnSurface);
    palette.inversePrimary = toColor(scheme.inversePrimary);
    palette.surfaceDim = toColor(scheme.surfaceDim);
    palette.surfaceBright = toColor(scheme.surfaceBright);
    palette.surfaceContainerLowest = toColor(scheme.surfaceContainerLowest);
    palette.surfaceContainerLow = toColor(scheme.surfaceContainerLow);
    palette.surfaceContainer = toColor(scheme.surfaceContainer);
    palette.surfaceContainerHigh = toColor(scheme.surfaceContainerHigh);
    palette.surfaceContainerHighest = toColor(scheme.surfaceContainerHighest);
    palette.surfaceTint = toColor(scheme.surfaceTint);
    return palette;
}

} // namespace

// Order matters: the scheme is completed before the component styles read from it.
ThemeValues taveroTheme() {
    ThemeValues theme;
    theme.scheme = brandSeedScheme;
    // The brand keeps its own orange, where the seed rule would give a darker tone,
    // and surfaces are plain white.
    theme.scheme.primary = brandOrange;
    // Only these two roles are replaced. The others, onPrimary and the surface containers among
    // them, stay as brandSeedScheme has them and are not worked out again for the new colours.
    theme.scheme.surface = white;

    // A reference to the theme's own copy, so the styles below see the replaced roles and not
    // brandSeedScheme.
    const ColorScheme &scheme = theme.scheme;
    theme.brand = toColor(brandOrange);
    theme.pageBackground = toColor(pageOffWhite);
    theme.ink = toColor(nearBlack);
    theme.muted = toColor(slateGrey);
    theme.errorAccent = toColor(redAccent);
    theme.disabledContentOpacity = 0.38;
    theme.disabledContainerOpacity = 0.12;
    theme.fontFamily = family;
    theme.font = materialTypeScale();

    theme.topBar.background = toColor(white);
    theme.topBar.foreground = toColor(nearBlack);
    // Fully transparent, so blending it over the bar leaves the white unchanged.
    theme.topBar.surfaceTint = QColor(Qt::transparent);
    theme.topBar.elevation = 0;
    theme.topBar.height = 64;
    theme.topBar.titleFont = theme.font.titleLarge;

    theme.field.fill = toColor(white);
    theme.field.horizontalInset = 16;
    theme.field.verticalInset = 14;
    theme.field.radius = 14;
    theme.field.labelGap = 4;
    theme.field.outline = toColor(stoneOutline);
    theme.field.outlineWidth = 1.0;
    // Focus changes both colour and width, from a 1.0 stone line to 1.4 in brand orange.
    theme.field.focusOutline = toColor(brandOrange);
    theme.field.focusOutlineWidth = 1.4;
    theme.field.text = toColor(scheme.onSurface);
    theme.field.label = toColor(scheme.onSurfaceVariant);
    theme.field.error = toColor(scheme.error);
    theme.field.font = theme.font.bodyLarge;
    theme.field.floatingLabelFont = theme.font.bodySmall;

    theme.filledButton.background = toColor(brandOrange);
    // Plain white, set directly and not through scheme.onPrimary, so a new scheme does not alter
    // the button's text.
    theme.filledButton.foreground = toColor(white);
    theme.filledButton.height = 52;
    theme.filledButton.radius = 14;
    theme.filledButton.horizontalPadding = 24;
    // Heavier than any font of the type scale, where 500 is the top weight, so it is built
    // separately. The text button does the same with 600.
    theme.filledButton.font = typeRole(16, 700, 0.1);

    theme.textButton.background = QColor(Qt::transparent);
    theme.textButton.foreground = toColor(brandOrange);
    theme.textButton.height = 40;
    // Half the height of 40, which gives fully rounded ends.
    theme.textButton.radius = 20;
    theme.textButton.horizontalPadding = 12;
    theme.textButton.font = typeRole(14, 600, 0.1);

    theme.card.color = toColor(white);
    theme.card.radius = 18;
    theme.card.outline = toColor(stoneOutline);
    theme.card.outlineWidth = 1.0;
    theme.card.elevation = 0;

    theme.panel.color = toColor(white);
    theme.panel.radius = 14;
    theme.panel.outline = QColor(Qt::transparent);
    // Width 0 and a transparent colour both leave the outline out; this and the radius are what
    // set the panel apart from the card.
    theme.panel.outlineWidth = 0;
    theme.panel.elevation = 0;
    return theme;
}

// m_colors is computed from m_values, which works because members are initialised in the order the
// class declares them, whatever the order written here.
Theme::Theme(QObject *parent) : QObject(parent), m_values(taveroTheme()), m_colors(paletteOf(m_values.scheme)) {}

QColor Theme::withAlpha(const QColor &color, qreal alpha) const {
    QColor translucent = color;
    // Multiplies by the colour's own alpha instead of replacing it: a colour at 0.5 with alpha 0.5
    // comes out at 0.25. Values outside 0 to 1 are clamped first, so 1.5 leaves the colour as it
    // was.
    translucent.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)) * color.alphaF());
    return translucent;
}

// Passing the engine as parent gives it ownership, so callers must not delete the result. With a
// null engine the object has no parent and belongs to the caller. Each call allocates a new Theme.
Theme *Theme::create(QQmlEngine *engine, QJSEngine *) {
    // One per engine; the values are the same in each.
    return new Theme(engine);
}

} // namespace tavero::theme
