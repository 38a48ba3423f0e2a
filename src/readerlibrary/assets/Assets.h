#pragma once
// The catalogue of pictures built into the reader: 45 multi-density icon
// sources, three single bitmaps and two movie classes. Built once, the first
// time any member is read, and kept for the whole process.
//
//   button->setIconSource(Assets::settingsMulti());
//   QImage* arrow = Assets::backMulti()->imageFor();   // the running density
//
// Sources and bitmaps are shared and mutable: a user that recolours a slot's
// bitmap in place changes it for every other user of that source (the tab
// tint does so on purpose). Most icons are white on a transparent ground and
// are tinted by whoever shows them; the others carry their own colours.
//
// Slot rule: slots 120 and 160 take the low picture, 240 and 320 the medium
// one, 480 the high one and 640 the extra-high one where the source has one,
// else the high one. skipBack has two pictures: "skipback" for 120 to 320 dpi
// and "skipbackhigh" for 480 and 640 dpi. Each slot holds its own bitmap.
#include "platform/ui/MultiDpiImageSource.h"
#include <QImage>
#include <QString>
#include <QStringList>

// Every icon source of the catalogue, one entry per member function.
#define ASSETS_SOURCE_LIST(X) \
    X(backMulti) \
    X(closeMulti) \
    X(coursesMulti) \
    X(deleteMulti) \
    X(downloadsMulti) \
    X(externalLinkMulti) \
    X(forwardMulti) \
    X(helpMulti) \
    X(infoMulti) \
    X(likeMulti) \
    X(likeFilledMulti) \
    X(nextMulti) \
    X(previousMulti) \
    X(settingsMulti) \
    X(SearchMulti) \
    X(likeBigMulti) \
    X(likeFilledBigMulti) \
    X(deleteBigMulti) \
    X(storeMulti) \
    X(bookshelfMulti) \
    X(portalMulti) \
    X(homeMulti) \
    X(audioPlayIconMulti) \
    X(videoPlayIconMulti) \
    X(onDemandMulti) \
    X(ausgabenMulti) \
    X(epaperMulti) \
    X(aktuellMulti) \
    X(reloadMulti) \
    X(zahnradMulti) \
    X(zeitungMulti) \
    X(pinMulti) \
    X(checkMulti) \
    X(refreshMulti) \
    X(qvTrashMulti) \
    X(hilfeMulti) \
    X(hilfeNavMulti) \
    X(double_pageMulti) \
    X(single_pageMulti) \
    X(porfolioDownloadsMulti) \
    X(porfolioGetStartedMulti) \
    X(porfolioWhatsNewMulti) \
    X(index1Multi) \
    X(index2Multi) \
    X(skipBack)

class Assets {
public:
    Assets() = delete;

    // The picture sets a source may have (the endings of its picture names).
    enum class PictureSet {
        Four,           // "160", "320", "480", "640"
        ThreeNumbered,  // "160", "320", "480"
        LowMedHigh,     // "Low", "Med", "High"
        PlainTwoThree,  // "", "2", "3"
        LMH,            // "l", "m", "h"
        SkipBack,       // the two pictures "skipback" and "skipbackhigh"
    };
    // The picture name that fills the slot of a density class.
    static QString pictureForSlot(PictureSet set, const QString& stem, int slotDpi);

#define ASSETS_DECLARE_SOURCE(name) static MultiDpiImageSource* name();
    ASSETS_SOURCE_LIST(ASSETS_DECLARE_SOURCE)
#undef ASSETS_DECLARE_SOURCE

    // A source by its member name ("backMulti"); nullptr for an unknown name.
    static MultiDpiImageSource* source(const QString& name);
    static QStringList sourceNames();
    // The picture set and stem of a source (for the slot rule).
    static PictureSet pictureSet(const QString& name);
    static QString stem(const QString& name);

    // The favourite mark: the pin in the customer look, else the filled like
    // icon (tinted by AP::favoriteImageColorTransform).
    static MultiDpiImageSource* favoriteMulti();

    // Single bitmaps, one shared display bitmap each.
    static QImage* nextBitmap();
    static QImage* previousBitmap();
    static QImage* coverplaceholderBitmap();

    // A decoded picture of the catalogue by file name ("back160.png"); a null
    // image when it is missing.
    static QImage picture(const QString& fileName);
};
