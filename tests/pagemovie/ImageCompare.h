/*
 * compareImages takes the largest channel difference of each pixel and counts how many pixels
 * exceed three thresholds. withinBudget turns the counts into fractions and accepts the picture
 * only if all three stay within an ImageBudget. saveFailure repeats the comparison to obtain the
 * difference picture and saves it beside the two inputs.
 */
#pragma once

// Compares a drawn picture with the expected one, allowing for the small
// differences antialiasing makes along edges. On failure both pictures and
// a difference picture are written into the build folder.

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

struct ImageDifference {
    qint64 pixels = 0;
    // The counts are cumulative: a difference of 100 adds to all three.
    qint64 over16 = 0, over48 = 0, over96 = 0;
    double fraction16() const { return pixels ? double(over16) / pixels : 0; }
    double fraction48() const { return pixels ? double(over48) / pixels : 0; }
    double fraction96() const { return pixels ? double(over96) / pixels : 0; }
    QString describe() const {
        return QStringLiteral("%1 px: >16 on %2 (%3%), >48 on %4 (%5%), >96 on %6 (%7%)")
            .arg(pixels)
            .arg(over16)
            .arg(fraction16() * 100, 0, 'f', 2)
            .arg(over48)
            .arg(fraction48() * 100, 0, 'f', 2)
            .arg(over96)
            .arg(fraction96() * 100, 0, 'f', 2);
    }
};

// On a 120 x 90 picture, which has 10,800 pixels, the defaults allow 324 pixels over 16, 54 over
// 48 and 10 over 96.
struct ImageBudget {
    double max16 = 0.03;   // a few percent may differ a little
    double max48 = 0.005;  // under half a percent differ clearly
    double max96 = 0.001;  // almost none differ strongly
};

inline int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

inline ImageDifference compareImages(const QImage& actualIn, const QImage& expectedIn,
                                     QImage* diffOut = nullptr) {
    ImageDifference d;
    const QImage a = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expectedIn.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != e.size()) {
        // Different sizes count as one pixel out of one, so each fraction is 1 and the default
        // budget fails. diffOut stays untouched, which is why saveFailure tests for a null
        // picture.
        d.pixels = 1;
        d.over16 = d.over48 = d.over96 = 1;
        return d;
    }
    QImage diff(a.size(), QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pe = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        QRgb* pd = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int c = channelDifference(pa[x], pe[x]);
            ++d.pixels;
            d.over16 += c > 16;
            d.over48 += c > 48;
            d.over96 += c > 96;
            // Differences are drawn three times as strong: 10 gives grey 30, 20 gives yellow (60,
            // 60, 0) and 60 gives red (180, 0, 0).
            const int v = std::min(255, c * 3);
            pd[x] = qRgb(v, c > 48 ? 0 : v, c > 16 ? 0 : v);
        }
    }
    if (diffOut) *diffOut = diff;
    return d;
}

inline bool withinBudget(const ImageDifference& d, const ImageBudget& b = {}) {
    return d.fraction16() <= b.max16 && d.fraction48() <= b.max48 && d.fraction96() <= b.max96;
}

// Writes <name>-actual.png, <name>-expected.png and <name>-diff.png.
inline QString saveFailure(const QString& name, const QImage& actual, const QImage& expected) {
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/pagemovie-failures");
    QDir().mkpath(dir);
    QString safe = name;
    // A slash in a name would point into another folder, so it becomes an underscore too.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    QImage diff;
    compareImages(actual, expected, &diff);
    actual.save(dir + QLatin1Char('/') + safe + QStringLiteral("-actual.png"));
    expected.save(dir + QLatin1Char('/') + safe + QStringLiteral("-expected.png"));
    if (!diff.isNull()) diff.save(dir + QLatin1Char('/') + safe + QStringLiteral("-diff.png"));
    return dir + QLatin1Char('/') + safe;
}
