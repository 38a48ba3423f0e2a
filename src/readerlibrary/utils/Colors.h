#pragma once
// The application's palette: static colours (0xRRGGBB) that screens, skins and
// popups read or bind to. Each bindable colour announces a real change as a
// "propertyChange" notice naming the colour on staticEventDispatcher():
//
//   listen(Colors::staticEventDispatcher(), PropertyChangeEvent::Type, ...);
//   quint32 c = Colors::BRAND_COLOR;          // read
//   Colors::BRAND_COLOR.set(0x3498DB);        // write
//
// The dark theme is the default; the account file may choose the light one
// and a brand colour, the server's app properties may replace the brand colour.
// Until the theme is applied every bindable colour holds 0 (black).
#include "platform/core/Bindable.h"
#include <QJsonValue>
#include <QString>
#include <optional>

class Colors {
public:
    Colors() = delete;

    // The class-level dispatcher on which the bindable colours announce changes.
    static QObject* staticEventDispatcher();

    static Bindable<quint32> BACKGROUND_COLOR;
    static Bindable<quint32> MATERIAL_COLOR;
    static Bindable<quint32> ACTION_BAR_COLOR;
    static Bindable<quint32> MAIN_TEXT_COLOR;
    static Bindable<quint32> MAIN_TEXT_COLOR_SUB_COLOR;
    static Bindable<quint32> OPPOSITE_TEXT_COLOR;
    static Bindable<quint32> BRAND_COLOR;
    static Bindable<quint32> DEV_COLOR;

    static constexpr quint32 DARK_BACKGROUND = 0x303030;
    static constexpr quint32 DARK_MATERIAL = 0x424242;
    static constexpr quint32 LIGHT_BACKGROUND = 0xE9E9E9;
    static constexpr quint32 LIGHT_MATERIAL = 0xFBFBFB;
    static constexpr quint32 MATERIAL_BUTTON_COLOR = 0x2297F4;
    static constexpr quint32 MATERIAL_BUTTON_COLOR_DISABLED = 0x9F9F9F;

    // The account file's look, in this order: the theme ("light" exactly gives
    // the light palette, anything else, also a missing element, the dark one),
    // BRAND_COLOR from brandColor, ACTION_BAR_COLOR = MATERIAL_COLOR, then the
    // background override when the element is present. Returns whether the
    // dark theme is in force (usingDarkTheme of AP).
    static bool applyAccountLook(const QString& colorTheme, const QString& brandColor,
                                 const std::optional<QString>& backgroundColorOverride);
    // The theme columns alone; returns whether the dark theme was chosen.
    static bool applyTheme(const QString& colorTheme);

    // main_brandable_color of the app properties: an object with red, green and
    // blue (0..255, numbers or numeric texts; a missing one counts 0) packed
    // into BRAND_COLOR. Anything but an object changes nothing; returns whether
    // the value was applied.
    static bool applyServerBrandColor(const QJsonValue& mainBrandableColor);

    // A number of the account file: decimal, or hexadecimal with "0x"; any
    // text that is not a number as a whole ("#3498DB", "") gives 0.
    static quint32 readNumber(const QString& text);
    // A leading integer, decimal or "0x" hexadecimal ("12px" gives 12); text
    // that does not begin with one gives 0.
    static quint32 readLeadingInteger(const QString& text);

    // The least contrast ratio of text and icons against what they are drawn
    // over: the usual rule for normal-size text.
    static constexpr double MIN_TEXT_CONTRAST = 4.5;
    // The relative luminance of a 0xRRGGBB colour, 0 (black) to 1 (white),
    // from its linearised sRGB channels.
    static double relativeLuminance(quint32 rgb);
    // The contrast ratio of two 0xRRGGBB colours, 1 (same) to 21 (black and white).
    static double contrastRatio(quint32 a, quint32 b);
    // The colour to draw an accent (a brand colour) in over background: the
    // colour itself when it reaches minRatio there, otherwise the colour mixed
    // with white over a dark background or with black over a light one, just
    // as far as the ratio needs. Where neither white nor black reaches the
    // ratio, the one of them with the higher contrast. The alpha byte of
    // colour is kept; that of background is ignored.
    static quint32 readableOn(quint32 colour, quint32 background, double minRatio = MIN_TEXT_CONTRAST);
    // BRAND_COLOR as readableOn gives it over background.
    static quint32 brandOn(quint32 background);

    // Back to the state before any theme was applied (tests).
    static void resetForTests();
};
