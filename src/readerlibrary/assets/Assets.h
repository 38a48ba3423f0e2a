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
#include "MultiDpiImageSource.h"
#include <QImage>
#include <QString>
#include <QStringList>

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

#define ASSETS_SOURCE(name) static MultiDpiImageSource* name();
    ASSETS_SOURCE(backMulti)
    ASSETS_SOURCE(closeMulti)
    ASSETS_SOURCE(coursesMulti)
    ASSETS_SOURCE(deleteMulti)
    ASSETS_SOURCE(downloadsMulti)
    ASSETS_SOURCE(externalLinkMulti)
    ASSETS_SOURCE(forwardMulti)
    ASSETS_SOURCE(helpMulti)
    ASSETS_SOURCE(infoMulti)
    ASSETS_SOURCE(likeMulti)
    ASSETS_SOURCE(likeFilledMulti)
    ASSETS_SOURCE(nextMulti)
    ASSETS_SOURCE(previousMulti)
    ASSETS_SOURCE(settingsMulti)
    ASSETS_SOURCE(SearchMulti)
    ASSETS_SOURCE(likeBigMulti)
    ASSETS_SOURCE(likeFilledBigMulti)
    ASSETS_SOURCE(deleteBigMulti)
    ASSETS_SOURCE(storeMulti)
    ASSETS_SOURCE(bookshelfMulti)
    ASSETS_SOURCE(portalMulti)
    ASSETS_SOURCE(homeMulti)
    ASSETS_SOURCE(audioPlayIconMulti)
    ASSETS_SOURCE(videoPlayIconMulti)
    ASSETS_SOURCE(onDemandMulti)
    ASSETS_SOURCE(ausgabenMulti)
    ASSETS_SOURCE(epaperMulti)
    ASSETS_SOURCE(aktuellMulti)
    ASSETS_SOURCE(reloadMulti)
    ASSETS_SOURCE(zahnradMulti)
    ASSETS_SOURCE(zeitungMulti)
    ASSETS_SOURCE(pinMulti)
    ASSETS_SOURCE(checkMulti)
    ASSETS_SOURCE(refreshMulti)
    ASSETS_SOURCE(qvTrashMulti)
    ASSETS_SOURCE(hilfeMulti)
    ASSETS_SOURCE(hilfeNavMulti)
    ASSETS_SOURCE(double_pageMulti)
    ASSETS_SOURCE(single_pageMulti)
    ASSETS_SOURCE(porfolioDownloadsMulti)
    ASSETS_SOURCE(porfolioGetStartedMulti)
    ASSETS_SOURCE(porfolioWhatsNewMulti)
    ASSETS_SOURCE(index1Multi)
    ASSETS_SOURCE(index2Multi)
    ASSETS_SOURCE(skipBack)
#undef ASSETS_SOURCE

    // A source by its member name ("backMulti"); nullptr for an unknown name.
    static MultiDpiImageSource* source(const QString& name);
    static QStringList sourceNames();
    // The picture set and stem of a source (for the slot rule).
    static PictureSet pictureSet(const QString& name);
    static QString stem(const QString& name);

    // Single bitmaps, one shared display bitmap each.
    static QImage* nextBitmap();
    static QImage* previousBitmap();
    static QImage* coverplaceholderBitmap();

    // A decoded picture of the catalogue by file name ("back160.png"); a null
    // image when it is missing.
    static QImage picture(const QString& fileName);
};
