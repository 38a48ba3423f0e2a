#pragma once
// Shared set-up of the UI kit tests: a fresh AP and palette in the chosen
// theme, the compiled texts of the source tree, 160 dpi, and helpers that
// look at rendered pixels.
#include "platform/ui/Density.h"
#include "platform/core/LocalStore.h"
#include "platform/ui/PopUpManager.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace Uikit {

inline QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }

// The folder of the gallery pictures in the build tree.
inline QString galleryDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/uikit-gallery");
    QDir().mkpath(dir);
    return dir;
}

inline void setUp(bool dark, QTemporaryDir& storage) {
    PopUpManager::removeAll();
    AP::resetForTests();
    LocalStore::resetAllForTests();
    Runtime::resetForTests();
    Runtime::setStorageDirectory(storage.path());
    Runtime::setScreenDpi(160);
    Density::setApplicationDpi(160);
    Colors::resetForTests();
    Colors::applyAccountLook(dark ? QStringLiteral("dark") : QStringLiteral("light"), QStringLiteral("0x3498DB"),
                             std::nullopt);
    AP::i()->usingDarkTheme = dark;
    RM::resetForTests();
    RM::loadCompiledBundles(sourceDir() + QStringLiteral("/src/app/assets/LocalizedStrings"));
}

// Renders a widget alone onto a transparent ground (no window background).
inline QImage renderAlone(QWidget* w) {
    w->ensurePolished();
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

inline int maxAlpha(const QImage& img) {
    int m = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) m = qMax(m, qAlpha(img.pixel(x, y)));
    return m;
}

// The colours of the most opaque pixels: every pixel at the image's largest
// alpha (un-premultiplied), as 0xRRGGBB.
inline QSet<quint32> coloursAtMaxAlpha(const QImage& src) {
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int a = maxAlpha(img);
    QSet<quint32> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) == a && a > 0) out.insert(p & 0xFFFFFF);
        }
    return out;
}

// True when some pixel of the image has this colour (opaque).
inline bool hasColour(const QImage& src, quint32 rgb, int tolerance = 2) {
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) < 250) continue;
            if (qAbs(qRed(p) - int((rgb >> 16) & 0xFF)) <= tolerance &&
                qAbs(qGreen(p) - int((rgb >> 8) & 0xFF)) <= tolerance && qAbs(qBlue(p) - int(rgb & 0xFF)) <= tolerance)
                return true;
        }
    return false;
}

inline void save(const QImage& img, const QString& name) {
    QVERIFY2(img.save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")), qPrintable(name));
}

}  // namespace Uikit
