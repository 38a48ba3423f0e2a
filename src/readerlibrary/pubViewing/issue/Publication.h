#pragma once
// The model of one downloaded issue while it is open in the viewer: built
// from the issue folder's manifest ("index.xml", or the manifest of the
// version chosen from "versions.xml"). initialize() loads it; afterwards
// either `init` is sent once (everything below is filled) or `loadFailed`
// with a localized text for the reader (the manifest is missing, unreadable,
// not well-formed, nested too deep, or has no page that can be shown).
//
//   auto pub = Publication::create(pubmodel);
//   pub->init.addOnce([=] { strip->changeSection(pub->sections.first().get(), 1); });
//   pub->loadFailed.addOnce([=](const QString& text) { C::showAlert(text); close(); });
//   pub->initialize();
//
// A long manifest takes a while to read: before `init`, `firstSpreadReady`
// may come once, when the issue's first spread could be picked out of the
// manifest at a glance (firstSpreadAhead()). It stands in until `init` (or
// `loadFailed`, when the whole manifest then proves unreadable).
//
// Every file named by the manifest is resolved inside the issue folder; a
// name that leads out of it counts as missing and is logged. Used from the
// UI thread only; the manifest is read and the model built on a worker
// thread, and handed over whole.
#include <QDomElement>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include "platform/core/Signal.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/issue/TableOfContentsEntry.h"

class AssetModel;
class PageFileLookAhead;
class PublicationModel;
class QThread;

// One entry of the issue's music list.
struct MusicEntry {
    QString name;
    QString file;         // the asset's value, relative to the issue folder
    QString filePath;     // that file inside the issue folder ("" when it would leave it)
    QString page;         // PageInPub of the last page whose markup refers to it
    QString displayName;  // that page's displayName attribute
};

// One `version` element of "versions.xml".
struct IssueVersion {
    QString projectName;
    QString fileName;
};

class SwfWorkerManager;

class Publication : public QObject, public std::enable_shared_from_this<Publication> {
    Q_OBJECT
public:
    static inline const QString CURRENT_SECTION_CHANGE = QStringLiteral("currentSectionChange");
    // The largest manifest or version file read (bytes).
    static constexpr qint64 MAX_MANIFEST_BYTES = 64 * 1024 * 1024;

    // Asks the reader to pick one of the versions and answers with its index,
    // or -1 for none (the first one is then opened).
    using VersionChooser = std::function<void(const QList<IssueVersion>&, std::function<void(int)>)>;

    static std::shared_ptr<Publication> create(std::shared_ptr<PublicationModel> pubmodel);
    explicit Publication(std::shared_ptr<PublicationModel> pubmodel);
    ~Publication() override;

    // The picker the viewer offers for issues in several versions; without
    // one the first version is opened.
    void setVersionChooser(VersionChooser chooser) { m_chooser = std::move(chooser); }
    // The queue that draws the previews missing once the issue is read (the
    // viewer's); without one none is asked for.
    void setPreviewQueue(SwfWorkerManager* previews) { m_previews = previews; }

    // Starts loading (in the next turn of the event loop).
    void initialize();
    // Loads the manifest of `version` (or "index.xml") and builds the model
    // from it off the UI thread (the UI thread only takes the finished model
    // over); `init` or `loadFailed` follows on the UI thread.
    void prepareForViewing(const std::optional<IssueVersion>& version = std::nullopt);
    // True while the manifest is being read and the model built.
    bool readingManifest() const;
    // Stops loading for good: a read in progress is dropped and neither
    // `init` nor `loadFailed` is sent any more.
    void cancelLoading();
    SectionPtr getSection(const QString& name) const;

    Signal<> init;
    Signal<> firstSpreadReady;
    Signal<> noVersionSelected;
    Signal<const QString&> loadFailed;

    std::shared_ptr<PublicationModel> pubmodel() const { return m_pubmodel; }
    int id() const;
    QString name() const;
    QString lastPageViewed() const;
    void setLastPageViewed(const QString& address);
    QString baseUrl() const;

    bool initialized = false;
    bool skipVersion = false;
    QString pubFolder;
    QString currentVersion;
    QList<IssueVersion> versions;  // of "versions.xml", in document order
    QList<SectionPtr> sections;  // in manifest order, those without pages too
    // The first and the last section that has pages (null when none has).
    SectionPtr firstReadableSection() const;
    SectionPtr lastReadableSection() const;
    SectionPtr currentSection() const { return m_currentSection; }
    void setCurrentSection(const SectionPtr& section);
    int currentSpread = 0;
    bool isArabic = false;
    bool hasTableOfContents = false;
    QList<TableOfContentsEntry> tableOfContents;
    QHash<QString, QDomElement> sourcePageInfoMap;
    int totalPages = 0;
    QHash<QString, std::shared_ptr<AssetModel>> assetMap;
    std::optional<QList<MusicEntry>> musicList;
    QHash<QString, bool> pagePickerHighlightMap;
    bool hasCovers = false;
    bool enableEmailSharing = false;
    bool numericPageNames = false;
    QString folarioVersion, folarioName, pubDate, publisher, iocp, saveType;

    // Before `init`: a section that holds only the pages of the issue's
    // first spread (no markups) as a glance at the manifest found them, and
    // whether the issue reads right to left. Null before `firstSpreadReady`
    // and again once the model is there.
    SectionPtr firstSpreadAhead() const { return m_firstSpreadAhead; }
    bool firstSpreadRightToLeft() const { return m_firstSpreadRightToLeft; }

    // The page addressed by "section:page", or null.
    PageModelPtr pageAt(const QString& address) const;

signals:
    // On Android the version picker has the shared scrim behind it; the
    // shell shows and hides it.
    void showScrimRequested();
    void hideScrimRequested();

private:
    SwfWorkerManager* m_previews = nullptr;
    // The model as the worker thread builds it from the manifest.
    struct Content;
    // What the worker needs of the UI thread's world, taken before it starts.
    struct BuildInputs {
        QString pubFolder;
        bool music = false;
        QStringList pickerTypes;
        std::weak_ptr<Publication> pub;  // only kept by the sections and pages
        QThread* uiThread = nullptr;
    };
    // Builds the model from the parsed manifest; `pageFiles` (may be null)
    // holds the pages' files already looked at.
    static void processForViewing(const QDomDocument& doc, const BuildInputs& in,
                                  const PageFileLookAhead* pageFiles, Content* out);
    // The model of the first spread alone, from a glance at the manifest's
    // bytes; null when the glance could not tell it.
    static std::shared_ptr<Content> buildFirstSpread(const QByteArray& manifest, const BuildInputs& in);
    void adopt(Content& content);
    void readVersions();
    void fail(const QString& logLine);

    std::shared_ptr<PublicationModel> m_pubmodel;
    SectionPtr m_currentSection;
    VersionChooser m_chooser;
    bool m_started = false;
    bool m_finished = false;
    // The manifest as read and built by the worker thread.
    // The worker gives one or two: the first spread ahead, then the whole.
    struct ManifestRead {
        std::shared_ptr<Content> content;
        QString error;
        bool ok = false;
        bool firstSpreadOnly = false;
    };
    SectionPtr m_firstSpreadAhead;
    bool m_firstSpreadRightToLeft = false;
    QFutureWatcher<ManifestRead>* m_manifestRead = nullptr;
    std::shared_ptr<std::atomic_bool> m_readCancelled = std::make_shared<std::atomic_bool>(false);
};

using PublicationPtr = std::shared_ptr<Publication>;
