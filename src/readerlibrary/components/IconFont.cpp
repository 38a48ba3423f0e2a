/*
 * Registers the embedded icon font with Qt on first use and hands out fonts of its family by pixel
 * size.
 */
#include "readerlibrary/components/IconFont.h"
#include "platform/core/Log.h"
#include "readerlibrary/assets/KitPictures.h"
#include <QFontDatabase>
#include <QStringList>

QString IconFont::family() {
    // The static initialiser runs once, so a failed load is also remembered: it warns a single
    // time, and later calls get the fallback name without another try.
    static const QString fam = [] {
        const int id = QFontDatabase::addApplicationFontFromData(
            KitPictures::data(QStringLiteral("fontawesome-webfont.ttf")));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            Log::warn(QStringLiteral("IconFont"), QStringLiteral("the icon font could not be loaded"));
            return QStringLiteral("FontAwesome");
        }
        return families.first();
    }();
    return fam;
}

QFont IconFont::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
