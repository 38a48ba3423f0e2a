#pragma once
// The colour palettes of the annotation tools (24-bit RGB), each listed by
// getAll() in the order the tools offer them.
#include <QList>
#include <QtGlobal>

class HighlighterColor {
public:
    static constexpr quint32 YELLOW = 0xFFFF00, MAGENTA = 0xFF58CC, ORANGE = 0xFFA600, GREEN = 0x5FFF00,
                             BLUE = 0x43E2FF, PURPLE = 0x9672FF;
    static QList<quint32> getAll() { return {YELLOW, MAGENTA, ORANGE, GREEN, BLUE, PURPLE}; }
};

// The pen's colours, also offered for free text.
class PenColor {
public:
    static constexpr quint32 BLUE = 0x0000FF, BLACK = 0x000000, RED = 0xFF0000;
    static QList<quint32> getAll() { return {BLUE, BLACK, RED}; }
};

// Free-text colours; no control offers them (free text uses PenColor).
class FreeTextColor {
public:
    static constexpr quint32 RED = 0xFF0000, YELLOW = 0xFFFF00, BLACK = 0x000000, ORANGE = 0xFFA600,
                             GREEN = 0x5FFF00, BLUE = 0x0000FF, PURPLE = 0x9672FF, BROWN = 0x663300;
    static QList<quint32> getAll() { return {RED, GREEN, BLUE, ORANGE, YELLOW, BROWN, BLACK}; }
};

// The three text sizes of labels: 14, 14 phi and 14 phi squared.
class AnnotationTextSizes {
public:
    static constexpr double PHI = 1.61803398875;
    static constexpr double SMALL = 14;
    static constexpr double MEDIUM = 14 * PHI;
    static constexpr double LARGE = (14 * PHI) * PHI;
    static QList<double> getAll() { return {SMALL, MEDIUM, LARGE}; }
};
