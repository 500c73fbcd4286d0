/*
 * Declares the theme twice over: as plain structs for C++ and as a QObject that shows them to QML.
 * taveroTheme() returns a ThemeValues, which groups the scheme, single colours, fonts and one
 * style struct per kind of component. Theme stores that result along with a ColorPalette made from
 * its scheme, and its getters hand out copies. There are no setters or change signals, so every
 * property is CONSTANT and a binding reads a value that cannot change later.
 */
#pragma once

#include "core/app_export.h"

#include "theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Forward declarations are enough here, as create() only names pointers to these types. The source
// file includes QQmlEngine, because converting it to a QObject parent needs the full type.
class QJSEngine;
class QQmlEngine;

// The one visual theme of the application: a light Material Design 3 theme coloured from
// the brand orange on a warm off-white page. taveroTheme() builds it as plain values; the
// QML singleton `Theme` shows the same values to every component, so no QML file repeats
// a colour or a size of the theme.
namespace tavero::theme {

// Opaque 0xAARRGGBB: alpha FF, red FF, green 4F, blue 00. Inline, so every file that includes the
// header shares one definition.
inline constexpr std::uint32_t brandOrange = 0xFFFF4F00;

// The scheme's colour roles as QML reads them: `Theme.color.onSurfaceVariant`.
struct TAVERO_APP_EXPORT ColorPalette {
    // Q_GADGET gives a plain value type properties without the cost or identity of a QObject. The
    // macro leaves the access level at private, so the `public:` before the fields is needed even
    // though this is a struct. Each property is tied to a field by MEMBER, so a new role needs
    // both a property and a field.
    Q_GADGET
    QML_VALUE_TYPE(colorPalette)
    QML_UNCREATABLE("Read it from Theme.color.")
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER onSecondaryContainer)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor onTertiary MEMBER onTertiary)
    Q_PROPERTY(QColor tertiaryContainer MEMBER tertiaryContainer)
    Q_PROPERTY(QColor onTertiaryContainer MEMBER onTertiaryContainer)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor errorContainer MEMBER errorContainer)
    Q_PROPERTY(QColor onErrorContainer MEMBER onErrorContainer)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor onBackground MEMBER onBackground)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor scrim MEMBER scrim)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface)
    Q_PROPERTY(QColor inverseOnSurface MEMBER inverseOnSurface)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary)
    Q_PROPERTY(QColor surfaceDim MEMBER surfaceDim)
    Q_PROPERTY(QColor surfaceBright MEMBER surfaceBright)
    Q_PROPERTY(QColor surfaceContainerLowest MEMBER surfaceContainerLowest)
    Q_PROPERTY(QColor surfaceContainerLow MEMBER surfaceContainerLow)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest)
    Q_PROPERTY(QColor surfaceTint MEMBER surfaceTint)
public:
    // Field names match those of ColorScheme, and paletteOf() assigns them by name, so their order
    // here carries no meaning. Until assigned, a QColor is invalid rather than transparent.
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground, surface, onSurface;
    QColor surfaceVariant, onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, inverseOnSurface;
    QColor inversePrimary, surfaceDim, surfaceBright, surfaceContainerLowest;
    QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor surfaceTint;
};

// The Material type scale (sizes, weights and tracking of the design system), in Roboto.
struct TypeScale {
    // Same pattern as ColorPalette: a value type that QML can read but not create. A font missing
    // from the property list would still work in C++ yet be undefined in QML.
    Q_GADGET
    QML_VALUE_TYPE(typeScale)
    QML_UNCREATABLE("Read it from Theme.font.")
    Q_PROPERTY(QFont displaySmall MEMBER displaySmall)
    Q_PROPERTY(QFont headlineLarge MEMBER headlineLarge)
    Q_PROPERTY(QFont headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(QFont headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(QFont titleLarge MEMBER titleLarge)
    Q_PROPERTY(QFont titleMedium MEMBER titleMedium)
    Q_PROPERTY(QFont titleSmall MEMBER titleSmall)
    Q_PROPERTY(QFont bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(QFont bodyMedium MEMBER bodyMedium)
    Q_PROPERTY(QFont bodySmall MEMBER bodySmall)
    Q_PROPERTY(QFont labelLarge MEMBER labelLarge)
    Q_PROPERTY(QFont labelMedium MEMBER labelMedium)
    Q_PROPERTY(QFont labelSmall MEMBER labelSmall)
public:
    // Default-constructed fonts follow the application's font; materialTypeScale() replaces all of
    // them with Roboto.
    QFont displaySmall, headlineLarge, headlineMedium, headlineSmall;
    QFont titleLarge, titleMedium, titleSmall;
    QFont bodyLarge, bodyMedium, bodySmall;
    QFont labelLarge, labelMedium, labelSmall;
};

// The flat, white top bar.
struct TopBarStyle {
    Q_GADGET
    QML_VALUE_TYPE(topBarStyle)
    QML_UNCREATABLE("Read it from Theme.topBar.")
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(QColor surfaceTint MEMBER surfaceTint)
    Q_PROPERTY(qreal elevation MEMBER elevation)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(QFont titleFont MEMBER titleFont)
public:
    // Colours have no useful default and must be set by whoever builds the style. The numbers
    // below do have one, which taveroTheme() sets again to the same value.
    QColor background, foreground, surfaceTint;
    qreal elevation = 0;
    qreal height = 64;
    // Set to a copy of TypeScale's titleLarge, so changing the scale afterwards would not reach
    // it.
    QFont titleFont;
};

// The filled text field with a rounded outline.
struct FieldStyle {
    // The field has three states to draw: at rest with `outline`, focused with `focusOutline`, and
    // in error with `error`. Each state has its own colour, while only focus has its own width.
    Q_GADGET
    QML_VALUE_TYPE(fieldStyle)
    QML_UNCREATABLE("Read it from Theme.field.")
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(qreal horizontalInset MEMBER horizontalInset)
    Q_PROPERTY(qreal verticalInset MEMBER verticalInset)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal labelGap MEMBER labelGap)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(qreal outlineWidth MEMBER outlineWidth)
    Q_PROPERTY(QColor focusOutline MEMBER focusOutline)
    Q_PROPERTY(qreal focusOutlineWidth MEMBER focusOutlineWidth)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(QColor label MEMBER label)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(QFont floatingLabelFont MEMBER floatingLabelFont)
public:
    QColor fill;
    // Insets are the space between the outline and the text, in the same units as the other sizes.
    // A change here alone has no effect on the app's theme, since taveroTheme() assigns these
    // values too.
    qreal horizontalInset = 16, verticalInset = 14;
    qreal radius = 14, labelGap = 4;
    QColor outline;
    qreal outlineWidth = 1.0;
    QColor focusOutline;
    // Wider than the resting outline by 0.4, so a component that lays out its content from the
    // outline width would shift on focus unless it allows for the difference.
    qreal focusOutlineWidth = 1.4;
    QColor text, label, error;
    // Two fonts because the label shrinks when it floats: the text uses bodyLarge at 16 pixels and
    // the floating label bodySmall at 12.
    QFont font, floatingLabelFont;
};

// A button: the filled main action or the text button.
struct ButtonStyle {
    // One struct serves both buttons, so QML components can take either style without knowing
    // which it is.
    Q_GADGET
    QML_VALUE_TYPE(buttonStyle)
    QML_UNCREATABLE("Read it from Theme.filledButton or Theme.textButton.")
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(qreal hoverOpacity MEMBER hoverOpacity)
    Q_PROPERTY(qreal pressedOpacity MEMBER pressedOpacity)
    Q_PROPERTY(qreal focusOpacity MEMBER focusOpacity)
public:
    QColor background, foreground;
    // These defaults are the measures of the text button. The filled button overrides all three
    // with 52, 14 and 24.
    qreal height = 40, radius = 20, horizontalPadding = 12;
    QFont font;
    // Strength of the layer drawn over the button in each state, from 0 to 1. taveroTheme() does
    // not set these, so the defaults apply to both buttons and this is the place to change them.
    qreal hoverOpacity = 0.08, pressedOpacity = 0.10, focusOpacity = 0.10;
};

// A surface with a rounded shape: the card, and the borderless panel of the home tabs.
struct SurfaceStyle {
    // Shared by card and panel, which differ only in their values: radius 18 with a 1.0 outline
    // for the card, radius 14 and no outline for the panel.
    Q_GADGET
    QML_VALUE_TYPE(surfaceStyle)
    QML_UNCREATABLE("Read it from Theme.card or Theme.panel.")
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(qreal outlineWidth MEMBER outlineWidth)
    Q_PROPERTY(qreal elevation MEMBER elevation)
public:
    QColor color;
    // Defaults describe a square, flat surface without an outline, so a style that sets only its
    // colour is still complete.
    qreal radius = 0;
    QColor outline;
    qreal outlineWidth = 0;
    qreal elevation = 0;
};

// Everything the theme decides, as plain values.
struct ThemeValues {
    // Holds raw ARGB numbers with no initialiser, so a ThemeValues declared without braces has
    // indeterminate colours until a scheme is assigned. taveroTheme() does that first.
    ColorScheme scheme;             // the seed's scheme with primary and surface replaced
    // Equal to scheme.primary, since both are set from brandOrange; the two must be changed
    // together.
    QColor brand;                   // 0xFFFF4F00, for the few elements that use it directly
    QColor pageBackground;          // the warm off-white page
    // A fixed colour, separate from scheme.onSurface, which the text fields use for their text.
    QColor ink;                     // near-black text
    QColor muted;                   // grey secondary text
    // Separate from scheme.error, which the text fields use.
    QColor errorAccent;             // the red of error lines on the sign-in screens
    // Neither opacity has a default, unlike the sizes in the style structs, so any other code that
    // builds a ThemeValues has to set both.
    qreal disabledContentOpacity;   // Material: disabled content at 38 %
    qreal disabledContainerOpacity; // Material: disabled containers at 12 %
    // The same family the fonts below are built with, given by name for QML text that sets its own
    // size.
    QString fontFamily;
    TypeScale font;
    TopBarStyle topBar;
    FieldStyle field;
    ButtonStyle filledButton;
    ButtonStyle textButton;
    SurfaceStyle card;
    SurfaceStyle panel;
};

// The theme of the application. Pure: every call gives the same values.
[[nodiscard]] TAVERO_APP_EXPORT ThemeValues taveroTheme();

// fromRgba() keeps the alpha byte, whereas the QColor constructor that takes a QRgb ignores it and
// yields an opaque colour. With 0x80FF4F00 this gives a half-transparent orange.
[[nodiscard]] inline QColor toColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// The theme as QML reads it: `Theme.color.primary`, `Theme.field.radius`,
// `Theme.font.bodyLarge`. Read-only.
class TAVERO_APP_EXPORT Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tavero::theme::ColorPalette color READ color CONSTANT)
    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor errorAccent READ errorAccent CONSTANT)
    Q_PROPERTY(qreal disabledContentOpacity READ disabledContentOpacity CONSTANT)
    Q_PROPERTY(qreal disabledContainerOpacity READ disabledContainerOpacity CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(tavero::theme::TypeScale font READ font CONSTANT)
    Q_PROPERTY(tavero::theme::TopBarStyle topBar READ topBar CONSTANT)
    Q_PROPERTY(tavero::theme::FieldStyle field READ field CONSTANT)
    Q_PROPERTY(tavero::theme::ButtonStyle filledButton READ filledButton CONSTANT)
    Q_PROPERTY(tavero::theme::ButtonStyle textButton READ textButton CONSTANT)
    Q_PROPERTY(tavero::theme::SurfaceStyle card READ card CONSTANT)
    Q_PROPERTY(tavero::theme::SurfaceStyle panel READ panel CONSTANT)

public:
    // Builds the full theme on each construction. All instances hold equal values, so having more
    // than one costs memory but cannot make components disagree.
    explicit Theme(QObject *parent = nullptr);

    // The instance of one QML engine, owned by that engine.
    static Theme *create(QQmlEngine *engine, QJSEngine *);

    // Returned by value, like the other style groups: Q_PROPERTY has no WRITE, so changes made to
    // a copy in QML do not reach the theme. Qt's colours, fonts and strings are implicitly shared
    // or small, which keeps these copies cheap.
    [[nodiscard]] ColorPalette color() const { return m_colors; }
    [[nodiscard]] QColor brand() const { return m_values.brand; }
    [[nodiscard]] QColor pageBackground() const { return m_values.pageBackground; }
    [[nodiscard]] QColor ink() const { return m_values.ink; }
    [[nodiscard]] QColor muted() const { return m_values.muted; }
    [[nodiscard]] QColor errorAccent() const { return m_values.errorAccent; }
    [[nodiscard]] qreal disabledContentOpacity() const { return m_values.disabledContentOpacity; }
    [[nodiscard]] qreal disabledContainerOpacity() const { return m_values.disabledContainerOpacity; }
    [[nodiscard]] QString fontFamily() const { return m_values.fontFamily; }
    [[nodiscard]] TypeScale font() const { return m_values.font; }
    [[nodiscard]] TopBarStyle topBar() const { return m_values.topBar; }
    [[nodiscard]] FieldStyle field() const { return m_values.field; }
    [[nodiscard]] ButtonStyle filledButton() const { return m_values.filledButton; }
    [[nodiscard]] ButtonStyle textButton() const { return m_values.textButton; }
    [[nodiscard]] SurfaceStyle card() const { return m_values.card; }
    [[nodiscard]] SurfaceStyle panel() const { return m_values.panel; }
    // For C++ callers that want the plain values, including the raw scheme, which has no property
    // of its own. The reference is valid only as long as this object lives.
    [[nodiscard]] const ThemeValues &values() const { return m_values; }

    // `color` at `alpha` (0 to 1): the translucent layers of the design system.
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;

private:
    // Must stay declared before m_colors: the constructor computes the palette from
    // m_values.scheme, and members are initialised in declaration order.
    ThemeValues m_values;
    // Converted once and kept, so reading a colour in a binding does not convert the whole scheme
    // again.
    ColorPalette m_colors;
};

} // namespace tavero::theme
