#pragma once
// What one open viewer holds for its issue, owned by the viewer root
// (`Pubview`) and handed by reference to the page strip, its pages, their
// layers and the components the markup factory makes:
//   - the issue model, once it is read,
//   - the annotation store the annotation layers read and write,
//   - the thumbnail cache of the page pickers and the table of contents,
//   - the autoplay queue of the current page's videos,
//   - the music player (a sound ends with the viewer),
//   - the page-preview queue: the application's service, lent by whoever
//     builds the viewer (not owned),
//   - the account's viewer switches, read from AP once per opening (when the
//     context is made, and again when the viewer is handed its issue),
//   - AP itself, for the state the viewer shares with the shell (markup,
//     annotation and demo modes, full-screen video, the tools' settings).
//
//   ViewerContext context(AP::i(), SwfWorkerManager::instance());
//   context.musicPlayer()->loadSound(file, name, page);
//   if (context.flags().kolwenStyle) ...
//
// UI thread only.
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include "readerlibrary/annExport/AnnotationStore.h"

class AP;
class AutoplayManager;
class LocalStore;
class MusicPlayer;
class Publication;
class SwfWorkerManager;
class ThumbnailCache;

// The account's switches that shape the viewer, as they stood at the opening.
struct ViewerFlags {
    bool kolwenStyle = false;           // the customer look
    bool phone = false;                 // phone-sized controls
    bool usingFolarioZone = false;      // markups follow the zone's rules
    bool sectionSidebarEnabled = false;
    bool alternateNavBarToggle = false;  // swipes up and down hide and show the bar
    bool musicPlayerEnabled = false;
    bool continuousPlayEnabled = false;  // a sound plays on when its page is left
    bool usePagePickerSlider = false;
    QString appName;
    QString customer;
    QString assetsDir;
    QUrl watermark;
    double watermarkAlpha = 1;
    QImage slideshowMarkupBitmapData;  // null while none was loaded
    QStringList pagePickerAssetTypes;
    QJsonObject periodicalProps;

    static ViewerFlags from(const AP& ap);
};

class ViewerContext : public QObject {
    Q_OBJECT
public:
    // A context over `ap` (never null) with the page-preview queue
    // `previews` (null: no previews are asked for or waited on) and the
    // annotations kept in `annotationStore` (null: the named store "rzstore").
    // Defined with the viewer root (pubViewing/ViewerContextParts.cpp), which
    // knows every part it makes.
    ViewerContext(AP* ap, SwfWorkerManager* previews, QObject* parent = nullptr,
                  LocalStore* annotationStore = nullptr);
    ~ViewerContext() override;

    AP* ap() const { return m_ap; }
    const ViewerFlags& flags() const { return m_flags; }
    // Reads the account's switches again: the viewer does at each opening
    // of an issue (they hold until the next one).
    void readFlags();
    SwfWorkerManager* previews() const { return m_previews; }
    MusicPlayer* musicPlayer() const { return m_music; }
    ThumbnailCache* thumbnails() const { return m_thumbnails; }
    AutoplayManager* autoplay() const { return m_autoplay; }
    // The store is looked up at each call: a named store may be dropped and
    // reloaded while the viewer lives.
    AnnotationStore annotations() const;

    // Parts made by list factories (thumbnails, table-of-contents entries,
    // sidebar entries) find the context lent to the picker above them:
    // `lend` marks a picker (the drawer, a callout on the stage, a pushed
    // screen) with the viewer's context, `of` walks up from a part to the
    // nearest one marked (null when none is, or the viewer is gone).
    static void lend(QObject* picker, ViewerContext* context);
    static ViewerContext* of(const QObject* part);

    std::shared_ptr<Publication> publication() const { return m_publication; }
    void setPublication(std::shared_ptr<Publication> publication) { m_publication = std::move(publication); }

private:
    AP* m_ap;
    ViewerFlags m_flags;
    SwfWorkerManager* m_previews;
    MusicPlayer* m_music;
    ThumbnailCache* m_thumbnails;
    AutoplayManager* m_autoplay;
    LocalStore* m_annotationStore;  // null: the named store "rzstore"
    std::shared_ptr<Publication> m_publication;
};
