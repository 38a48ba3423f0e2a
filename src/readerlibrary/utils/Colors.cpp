/*
 * Holds the application's theme and brand colours as Bindable values on one shared dispatcher,
 * fills them from the theme name, account settings or a server answer, and derives readable
 * variants of them. Text from settings goes through one of two parsers, a strict one and one that
 * accepts trailing text, before it is stored. The contrast functions work on plain 0xRRGGBB
 * numbers: luminance feeds the ratio, and the ratio steers a stepwise mix towards white or black.
 * brandOn() joins both halves by applying that correction to the current brand colour.
 */
#include "readerlibrary/utils/Colors.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

// A function rather than a static member, because the static Bindables below already need the
// object in their initialisers.
QObject* Colors::staticEventDispatcher() {
    // Made on first use and kept for the whole process.
    static QObject* dispatcher = new QObject();
    return dispatcher;
}

Bindable<quint32> Colors::BACKGROUND_COLOR{staticEventDispatcher(), QStringLiteral("BACKGROUND_COLOR")};
Bindable<quint32> Colors::MATERIAL_COLOR{staticEventDispatcher(), QStringLiteral("MATERIAL_COLOR")};
Bindable<quint32> Colors::ACTION_BAR_COLOR{staticEventDispatcher(), QStringLiteral("ACTION_BAR_COLOR")};
Bindable<quint32> Colors::MAIN_TEXT_COLOR{staticEventDispatcher(), QStringLiteral("MAIN_TEXT_COLOR")};
Bindable<quint32> Colors::MAIN_TEXT_COLOR_SUB_COLOR{staticEventDispatcher(), QStringLiteral("MAIN_TEXT_COLOR_SUB_COLOR")};
Bindable<quint32> Colors::OPPOSITE_TEXT_COLOR{staticEventDispatcher(), QStringLiteral("OPPOSITE_TEXT_COLOR")};
Bindable<quint32> Colors::BRAND_COLOR{staticEventDispatcher(), QStringLiteral("BRAND_COLOR")};
// Neither the theme nor the account look changes this one. resetForTests() repeats the value, so
// change both together.
Bindable<quint32> Colors::DEV_COLOR{staticEventDispatcher(), QStringLiteral("DEV_COLOR"), {}, 0x43A047};

bool Colors::applyTheme(const QString& colorTheme) {
    // Only the exact text "light" selects the light theme; an empty, unknown or differently cased
    // name gives the dark one.
    const bool dark = colorTheme != QLatin1String("light");
    BACKGROUND_COLOR.set(dark ? DARK_BACKGROUND : LIGHT_BACKGROUND);
    MAIN_TEXT_COLOR.set(dark ? 0xFFFFFF : 0x000000);
    MAIN_TEXT_COLOR_SUB_COLOR.set(dark ? 0xCCCCCC : 0x343434);
    OPPOSITE_TEXT_COLOR.set(dark ? 0x000000 : 0xFFFFFF);
    MATERIAL_COLOR.set(dark ? DARK_MATERIAL : LIGHT_MATERIAL);
    return dark;
}

bool Colors::applyAccountLook(const QString& colorTheme, const QString& brandColor,
                              const std::optional<QString>& backgroundColorOverride) {
    // The theme has to come first: the action bar copies the material colour it sets, and the
    // background override would otherwise be overwritten.
    const bool dark = applyTheme(colorTheme);
    BRAND_COLOR.set(readNumber(brandColor));
    ACTION_BAR_COLOR.set(MATERIAL_COLOR.get());
    // No override keeps the theme's background, but one that is present and has no leading number
    // sets 0, which is black.
    if (backgroundColorOverride) BACKGROUND_COLOR.set(readLeadingInteger(*backgroundColorOverride));
    return dark;
}

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Wraps an integral value into 32 bits the way a colour field stores it.
quint32 toColor(double v) {
    if (!std::isfinite(v)) return 0;
    // fmod brings the value below 2^32 in size, so the conversion to qint64 is always defined; a
    // negative number then wraps, and -1 becomes 0xFFFFFFFF.
    return quint32(qint64(std::fmod(std::trunc(v), 4294967296.0)));
}

// One colour component: a number or a numeric text, limited to 0..255.
int component(const QJsonValue& v) {
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok) d = 0;
    }
    if (!std::isfinite(d)) return 0;
    // Clamped while still a double, so a huge number cannot overflow the int: 300 gives 255, -3
    // gives 0, 12.9 gives 12.
    return int(std::clamp(std::trunc(d), 0.0, 255.0));
}

}  // namespace

// Strict reading: the whole text must be a number, otherwise the result is 0. "0x00509F" and "1e3"
// are accepted, "12px" is not; readLeadingInteger() would give 12 for that.
quint32 Colors::readNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    QString body = t;
    bool negative = false;
    if (body.startsWith(u'-') || body.startsWith(u'+')) {
        negative = body.startsWith(u'-');
        body = body.mid(1);
    }
    if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = body.mid(2);
        // 16 hex digits are the most that fit into 64 bits. Of those only the low 32 bits are
        // returned.
        if (digits.isEmpty() || digits.size() > 16) return 0;
        for (QChar c : digits)
            if (!isHexDigit(c)) return 0;
        bool ok = false;
        const quint64 v = digits.toULongLong(&ok, 16);
        if (!ok) return 0;
        return negative ? quint32(0u - quint32(v)) : quint32(v);
    }
    bool ok = false;
    // Parses the text with its sign, unlike the hex branch, which removes the sign and negates
    // afterwards.
    const double v = t.toDouble(&ok);
    return ok ? toColor(v) : 0;
}

quint32 Colors::readLeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) negative = t.at(i++) == u'-';
    int base = 10;
    // The prefix decides the base before any digit is read. In base 10 a letter ends the number,
    // so "12ab" gives 12, while "0x12ab" is read whole.
    if (t.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    quint64 value = 0;
    qsizetype digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        int d;
        if (c >= u'0' && c <= u'9') d = c.unicode() - '0';
        else if (base == 16 && isHexDigit(c)) d = (c.toLower().unicode() - 'a') + 10;
        else break;
        // Only the low 32 bits are kept, so the value cannot overflow.
        value = (value * base + d) & 0xFFFFFFFFull;
        ++digits;
    }
    if (digits == 0) return 0;
    return negative ? quint32(0u - quint32(value)) : quint32(value);
}

bool Colors::applyServerBrandColor(const QJsonValue& mainBrandableColor) {
    // Anything but an object leaves the brand colour untouched. In an object, a missing or
    // unreadable component counts as 0; components run from 0 to 255 here, not from 0 to 1 as in
    // C::getColorFromObject().
    if (!mainBrandableColor.isObject()) return false;
    const QJsonObject o = mainBrandableColor.toObject();
    const quint32 packed = (quint32(component(o.value("red"))) << 16) | (quint32(component(o.value("green"))) << 8) |
                           quint32(component(o.value("blue")));
    BRAND_COLOR.set(packed);
    return true;
}

double Colors::relativeLuminance(quint32 rgb) {
    // Undoes the sRGB curve for one channel. The mask lets the caller pass the shifted colour as
    // it is, and it also drops any alpha bits.
    auto linear = [](quint32 channel) {
        const double c = double(channel & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

double Colors::contrastRatio(quint32 a, quint32 b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. The result runs
    // from 1 for equal colours to 1.05 / 0.05 = 21 for white on black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// colour moved the fraction t (0..1) of the way to target, channel by channel.
quint32 mixTowards(quint32 colour, quint32 target, double t) {
    quint32 out = 0;
    for (int shift : {16, 8, 0}) {
        const double from = (colour >> shift) & 0xFF, to = (target >> shift) & 0xFF;
        // Rounded to the nearest step: halfway from 0 to 255 is 127.5 and gives 128. Bits above
        // the lower 24 are not carried over, which is why readableOn() adds the alpha again.
        out |= quint32(std::lround(from + (to - from) * t)) << shift;
    }
    return out;
}

// The nearest mix of colour with target that reaches minRatio over
// background, or none when even target itself does not.
std::optional<quint32> nearestReadableMix(quint32 colour, quint32 target, quint32 background, double minRatio) {
    if (Colors::contrastRatio(target, background) < minRatio) return std::nullopt;
    // The luminance grows (or falls) steadily along the mix, so the first
    // step that reaches the ratio is the least change that does.
    constexpr int STEPS = 256;
    // Step 0 would be the colour itself, which readableOn() has already found too weak; step 256
    // would be the target, returned after the loop.
    for (int step = 1; step < STEPS; ++step) {
        const quint32 mixed = mixTowards(colour, target, double(step) / STEPS);
        if (Colors::contrastRatio(mixed, background) >= minRatio) return mixed;
    }
    return target;
}

}  // namespace

quint32 Colors::readableOn(quint32 colour, quint32 background, double minRatio) {
    const quint32 alpha = colour & 0xFF000000u;
    const quint32 rgb = colour & 0xFFFFFF, bg = background & 0xFFFFFF;
    if (contrastRatio(rgb, bg) >= minRatio) return colour;
    // Over a dark background lighter reads better, over a light one darker;
    // the luminance where white and black contrast equally divides the two.
    constexpr quint32 WHITE = 0xFFFFFF, BLACK = 0x000000;
    // The dividing luminance L solves 1.05 / (L + 0.05) = (L + 0.05) / 0.05, so L = sqrt(0.0525) -
    // 0.05, about 0.1791. Both contrasts are then about 4.58.
    const bool darkBackground = relativeLuminance(bg) < 0.1791;
    const quint32 first = darkBackground ? WHITE : BLACK, second = darkBackground ? BLACK : WHITE;
    if (auto mixed = nearestReadableMix(rgb, first, bg, minRatio)) return alpha | *mixed;
    if (auto mixed = nearestReadableMix(rgb, second, bg, minRatio)) return alpha | *mixed;
    // Reached when neither white nor black meets minRatio, so the result may fall short of it; the
    // stronger of the two is the best available.
    return alpha | (contrastRatio(WHITE, bg) >= contrastRatio(BLACK, bg) ? WHITE : BLACK);
}

// Worked out on each call, so it follows the current brand colour; the stored value is not
// changed.
quint32 Colors::brandOn(quint32 background) { return readableOn(BRAND_COLOR.get(), background); }

void Colors::resetForTests() {
    for (Bindable<quint32>* c : {&BACKGROUND_COLOR, &MATERIAL_COLOR, &ACTION_BAR_COLOR, &MAIN_TEXT_COLOR,
                                 &MAIN_TEXT_COLOR_SUB_COLOR, &OPPOSITE_TEXT_COLOR, &BRAND_COLOR})
        c->store(0);
    DEV_COLOR.store(0x43A047);
}
