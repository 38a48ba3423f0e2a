/*
 * Loads one issue from its folder and hands the viewer a finished model. initialize() waits one
 * turn of the event loop, goes through versions.xml when there is one, and ends in
 * prepareForViewing(), which starts a worker that reads the manifest and builds a Content. Results
 * come back through a QFutureWatcher: an early first spread is kept in m_firstSpreadAhead, and the
 * whole model goes to adopt(), which fills the public fields and dispatches init. m_finished lets
 * loading end once, whether adopted, failed or cancelled. m_readCancelled is shared with the
 * worker, so the flag stays valid when the Publication is gone before the worker ends.
 */
#include "readerlibrary/pubViewing/issue/Publication.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <vector>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/FirstSpreadGlance.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageFileLookAhead.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/DepthCheckedDom.h"
#include "readerlibrary/utils/ParallelRanges.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("Publication");

// A missing child and an empty one both give an empty string, since text() of a null element is
// empty.
QString childText(const QDomElement& e, const QString& name) { return e.firstChildElement(name).text(); }
// "TRUE" and "True" count as true; an absent attribute, "1" and "yes" count as false.
bool anyCaseTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Reads an XML file of the issue folder (at most MAX_MANIFEST_BYTES); on
// failure the reason goes into `error`. A set `cancelled` stops the reading
// between chunks.
bool readXmlBytes(const QString& path, QByteArray* out, QString* error, const std::atomic_bool* cancelled) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        *error = path.isEmpty() ? QStringLiteral("no such file") : f.errorString();
        return false;
    }
    if (f.size() > Publication::MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("file too large (%1 bytes)").arg(f.size());
        return false;
    }
    QByteArray bytes;
    bytes.reserve(f.size());
    // The size asked for above can be outdated by the time the data is read, so the bytes are
    // counted again here. With the 64 MiB limit and chunks of 1 MiB, a growing file is given up
    // after at most 65 MiB, and the check after the loop turns it down.
    while (!f.atEnd() && bytes.size() <= Publication::MAX_MANIFEST_BYTES) {
        if (cancelled && *cancelled) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        const QByteArray chunk = f.read(1 << 20);
        // atEnd() may stay false although read() gives nothing, so an empty chunk has to end the
        // loop or it would spin.
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    if (bytes.size() > Publication::MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("file too large (over %1 bytes)").arg(Publication::MAX_MANIFEST_BYTES);
        return false;
    }
    *out = std::move(bytes);
    return true;
}

// Reads and parses an XML file of the issue folder; on failure the reason
// goes into `error`. A set `cancelled` stops the reading between chunks and
// the parse at its next piece.
bool readXml(const QString& path, QDomDocument* doc, QString* error,
             const std::atomic_bool* cancelled = nullptr) {
    QByteArray bytes;
    // Parsing starts only when the bytes were read in full, so `error` keeps the reason of the
    // step that failed first.
    return readXmlBytes(path, &bytes, error, cancelled) &&
           DepthCheckedDom::parse(bytes, doc, error, cancelled);
}
}  // namespace

// Everything the manifest gives the model, built by the worker thread.
struct Publication::Content {
    bool isArabic = false;
    QString folarioVersion, folarioName, pubDate, publisher, saveType, iocp;
    bool numericPageNames = false, hasCovers = false, enableEmailSharing = false;
    QHash<QString, QDomElement> sourcePageInfoMap;
    int totalPages = 0;
    QHash<QString, std::shared_ptr<AssetModel>> assetMap;
    // Stays unset when the music player is off; an empty list means that it is on but the manifest
    // has no audio asset.
    std::optional<QList<MusicEntry>> musicList;
    // By page id. Pages without markups get no entry, so a lookup has to treat a missing key like
    // false.
    QHash<QString, bool> pagePickerHighlightMap;
    bool hasTableOfContents = false;
    QList<TableOfContentsEntry> tableOfContents;
    QList<SectionPtr> sections;
    bool anyPageShown = false;
    // Page movies whose raster preview is missing, in reading order.
    QStringList missingPreviews;
};

// The object has to be owned by a shared_ptr: prepareForViewing() takes weak_from_this() for the
// sections, and that would be empty for a Publication made on the stack or with plain new.
std::shared_ptr<Publication> Publication::create(std::shared_ptr<PublicationModel> pubmodel) {
    return std::make_shared<Publication>(std::move(pubmodel));
}

Publication::Publication(std::shared_ptr<PublicationModel> pubmodel) : m_pubmodel(std::move(pubmodel)) {}
// A read still running stops at its next chunk; its result is dropped with the watcher.
Publication::~Publication() { *m_readCancelled = true; }

// Without a PublicationModel the id is 0 and the texts below are empty, so callers need no null
// check of their own.
int Publication::id() const { return m_pubmodel ? m_pubmodel->id() : 0; }
QString Publication::name() const { return m_pubmodel ? m_pubmodel->name() : QString(); }
QString Publication::lastPageViewed() const {
    return m_pubmodel ? m_pubmodel->last_page_viewed() : QString();
}
void Publication::setLastPageViewed(const QString& address) {
    if (m_pubmodel) m_pubmodel->setLastPageViewed(address);
}
QString Publication::baseUrl() const { return m_pubmodel ? m_pubmodel->baseURL() : QString(); }

// Choosing the current section again sends no event. The member is set before the dispatch, so
// that a listener asking currentSection() already gets the new one.
void Publication::setCurrentSection(const SectionPtr& section) {
    if (section == m_currentSection) return;
    m_currentSection = section;
    Event e(CURRENT_SECTION_CHANGE);
    EventDispatcher::dispatch(this, e);
}

// When two sections share a name, the earlier one in manifest order is found.
SectionPtr Publication::getSection(const QString& sectionName) const {
    for (const auto& s : sections)
        if (s->name == sectionName) return s;
    return nullptr;
}

SectionPtr Publication::firstReadableSection() const {
    for (const auto& s : sections)
        if (!s->pages.isEmpty()) return s;
    return nullptr;
}

SectionPtr Publication::lastReadableSection() const {
    for (auto it = sections.crbegin(); it != sections.crend(); ++it)
        if (!(*it)->pages.isEmpty()) return *it;
    return nullptr;
}

// The address is split at its first colon: "News:3" asks section "News" for page 3. Text without a
// colon or with an unknown section gives null, and a page part that is no number reaches
// Section::page() as 0.
PageModelPtr Publication::pageAt(const QString& address) const {
    const int colon = int(address.indexOf(QLatin1Char(':')));
    if (colon < 0) return nullptr;
    const SectionPtr s = getSection(address.left(colon));
    return s ? s->page(address.mid(colon + 1).toInt()) : nullptr;
}

// A second call does nothing. The zero timer lets the caller finish connecting its handlers before
// anything can be dispatched, and with `this` as its context the timer is dropped if the object
// goes first. skipVersion is looked at when the timer fires, so it can still be set right after
// this call.
void Publication::initialize() {
    if (m_started) return;
    m_started = true;
    pubFolder = m_pubmodel ? m_pubmodel->pathToFolder() : QString();
    QTimer::singleShot(0, this, [this] {
        if (!pubFolder.isEmpty() && !skipVersion &&
            QFileInfo::exists(pubFolder + QStringLiteral("/versions.xml"))) {
            C::hideLoading();
            readVersions();
        } else {
            prepareForViewing();
        }
    });
}

// Runs on the UI thread, unlike the reading of the manifest. An unreadable file or an empty list
// is no failure of the issue: prepareForViewing() is then called without a version and takes
// index.xml.
void Publication::readVersions() {
    QDomDocument doc;
    QString error;
    if (!readXml(pubFolder + QStringLiteral("/versions.xml"), &doc, &error)) {
        Log::warn(TAG, QStringLiteral("versions.xml cannot be read (%1); opening index.xml").arg(error));
        prepareForViewing();
        return;
    }
    versions.clear();
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("version"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement v = list.at(i).toElement();
        versions.append(
            {v.attribute(QStringLiteral("projectName")), v.attribute(QStringLiteral("fileName"))});
    }
    if (versions.isEmpty()) {
        Log::warn(TAG, QStringLiteral("versions.xml lists no version; opening index.xml"));
        prepareForViewing();
        return;
    }
    if (!m_chooser) {
        prepareForViewing(versions.first());
        return;
    }
    if (C::isAndroid()) emit showScrimRequested();
    // The chooser may answer long after this method returned, when the Publication may already be
    // destroyed; the QPointer is null then and the answer is dropped.
    QPointer<Publication> self(this);
    m_chooser(versions, [self](int index) {
        if (!self) return;
        if (C::isAndroid()) emit self->hideScrimRequested();
        // With three versions the indexes 0 to 2 are taken as they are; -1 or 3 opens the first
        // version.
        const bool chosen = index >= 0 && index < self->versions.size();
        self->prepareForViewing(chosen ? self->versions.at(index) : self->versions.first());
    });
}

// Does nothing once loading has ended, so loadFailed can follow neither init nor a cancel. The
// early spread is dropped before the dispatch, so handlers no longer find it. A null text from
// RM::s() is replaced by the English one.
void Publication::fail(const QString& logLine) {
    if (m_finished) return;
    m_finished = true;
    m_firstSpreadAhead.reset();
    Log::warn(TAG, logLine);
    loadFailed.dispatch(
        RM::s(QStringLiteral("publication.openError")).isNull()
            ? QStringLiteral("This issue cannot be opened. Please delete it and download it again.")
            : RM::s(QStringLiteral("publication.openError")));
}

void Publication::prepareForViewing(const std::optional<IssueVersion>& version) {
    // Covers a version chosen after cancelLoading(): the late answer must not start a read.
    if (m_finished) return;
    // Asked for again because this method is public and can be called without initialize().
    pubFolder = m_pubmodel ? m_pubmodel->pathToFolder() : QString();
    if (pubFolder.isEmpty() || !QFileInfo(pubFolder).isDir()) {
        fail(QStringLiteral("Publication::prepareForViewing() the issue folder does not exist: ") +
             pubFolder);
        return;
    }
    QString manifest;
    // The version counts only while versions.xml exists and skipVersion is off; otherwise
    // index.xml is opened and currentVersion is left empty.
    if (version && !skipVersion && QFileInfo::exists(pubFolder + QStringLiteral("/versions.xml"))) {
        currentVersion = version->projectName;
        manifest = IssuePaths::resolveInside(pubFolder, version->fileName);
    } else {
        currentVersion.clear();
        manifest = pubFolder + QStringLiteral("/index.xml");
    }
    // index.xml was joined by hand, so it goes through the folder check here too. An empty path
    // stays empty and is reported by readXmlBytes() as "no such file".
    if (!manifest.isEmpty()) manifest = IssuePaths::keepInside(pubFolder, manifest);
    // The manifest is read, parsed and built into the model on a worker
    // thread; the finished model is handed over whole and only the UI thread
    // touches it after.
    auto cancelled = m_readCancelled;
    // Everything the worker needs is copied here on the UI thread, so that it touches neither AP
    // nor this object. The publication goes along as a weak_ptr: a shared_ptr could make the
    // worker the last owner and destroy the QObject on the wrong thread.
    BuildInputs in;
    in.pubFolder = pubFolder;
    in.music = AP::i()->musicPlayerEnabled;
    in.pickerTypes = AP::i()->pagePickerAssetTypes;
    in.pub = weak_from_this();
    in.uiThread = thread();
    // Both handlers are connected before setFuture(), since a quick worker could otherwise deliver
    // results before anyone listens. Each handler remembers its own watcher, so that a second call
    // of this method makes it ignore the earlier read.
    m_manifestRead = new QFutureWatcher<ManifestRead>(this);
    connect(m_manifestRead, &QFutureWatcher<ManifestRead>::resultReadyAt, this,
            [this, watcher = m_manifestRead](int index) {
                if (m_finished || *m_readCancelled || m_manifestRead != watcher) return;
                // Once the whole model is there, the spread ahead of it has no use.
                const QFuture<ManifestRead> future = watcher->future();
                // An early spread at index 0 is used while the count is 1 (1 > 1 is false); once
                // the whole model has arrived the count is 2 and the spread is skipped.
                if (future.resultCount() > index + 1) return;
                const ManifestRead read = future.resultAt(index);
                // The order of the tests matters: a failed read has no content, but it also has
                // firstSpreadOnly false, so content is not reached through a null pointer.
                if (!read.firstSpreadOnly || read.content->sections.isEmpty()) return;
                m_firstSpreadAhead = read.content->sections.first();
                m_firstSpreadRightToLeft = read.content->isArabic;
                firstSpreadReady.dispatch();
            });
    connect(m_manifestRead, &QFutureWatcher<ManifestRead>::finished, this, [this, watcher = m_manifestRead] {
        watcher->deleteLater();
        // Cleared before the result is handled, so readingManifest() is already false when init or
        // loadFailed is dispatched. deleteLater() is used because the watcher is still sending
        // this very signal.
        if (m_manifestRead == watcher) m_manifestRead = nullptr;
        if (m_finished || *m_readCancelled) return;
        const QFuture<ManifestRead> future = watcher->future();
        // The worker always ends with the whole model, or why there is none.
        ManifestRead read = future.resultAt(future.resultCount() - 1);
        if (!read.ok) {
            fail(read.error);
            return;
        }
        adopt(*read.content);
    });
    m_manifestRead->setFuture(QtConcurrent::run([manifest, cancelled, in](QPromise<ManifestRead>& promise) {
        // The inner lambda runs to its end before the outer addResult() is called. Each `return
        // read` therefore becomes the last result, while the early spread added on the way takes
        // index 0 ahead of it.
        promise.addResult([&] {
            ManifestRead read;
            QDomDocument doc;
            QByteArray bytes;
            if (!readXmlBytes(manifest, &bytes, &read.error, cancelled.get())) {
                read.error =
                    QStringLiteral("Publication::prepareForViewing() HTTPService fault: ") + read.error;
                return read;
            }
            // The first spread goes ahead while the whole manifest is parsed.
            if (std::shared_ptr<Content> ahead = buildFirstSpread(bytes, in); ahead && !*cancelled) {
                // Has to come before addResult(): a QObject can be moved only from the thread it
                // lives on, and the UI thread may use the sections as soon as the result is added.
                for (const auto& section : ahead->sections) section->moveToThread(in.uiThread);
                ManifestRead early;
                early.content = std::move(ahead);
                early.ok = early.firstSpreadOnly = true;
                promise.addResult(std::move(early));
            }
            // The pages' files are looked at while the document is parsed.
            PageFileLookAhead pageFiles(bytes, in.pubFolder, cancelled.get());
            if (!DepthCheckedDom::parse(bytes, &doc, &read.error, cancelled.get())) {
                // Without a document nobody will ask for the looked-at files, so that work is
                // ended before returning.
                pageFiles.stop();
                read.error =
                    QStringLiteral("Publication::prepareForViewing() HTTPService fault: ") + read.error;
                return read;
            }
            pageFiles.finish();
            read.content = std::make_shared<Content>();
            processForViewing(doc, in, &pageFiles, read.content.get());
            if (!read.content->anyPageShown) {
                read.error = QStringLiteral(
                    "Publication::prepareForViewing() the manifest has no page that can be shown");
                // A failed read carries no half-built model, and what was built is let go on the
                // worker thread.
                read.content.reset();
                return read;
            }
            // A model nobody waits for any more goes here, on the thread that made it.
            if (*cancelled) {
                read.content.reset();
                read.error = QStringLiteral("cancelled");
                return read;
            }
            // The sections live on the UI thread from here on (they send their events there).
            for (const auto& section : read.content->sections) section->moveToThread(in.uiThread);
            read.ok = true;
            return read;
        }());
    }));
}

// Also false while the reader is still choosing a version, as no worker has been started by then.
bool Publication::readingManifest() const { return m_manifestRead != nullptr; }

// Does not wait for the worker, which sees the shared flag and ends by itself. Disconnecting first
// keeps results already under way from arriving. The flag is not set back, so this Publication
// cannot load again.
void Publication::cancelLoading() {
    if (m_finished) return;
    *m_readCancelled = true;
    m_finished = true;
    if (m_manifestRead) {
        m_manifestRead->disconnect(this);
        m_manifestRead->deleteLater();
        m_manifestRead = nullptr;
    }
    Log::info(TAG, QStringLiteral("loading cancelled"));
}

// Runs on the worker thread and is static, so it can write only to `out` and not to the
// Publication the UI is using. The order is fixed: source pages and assets come first because the
// sections are built from them, and page layouts and previews come last because they need the
// sections.
void Publication::processForViewing(const QDomDocument& doc, const BuildInputs& in,
                                    const PageFileLookAhead* pageFiles, Content* out) {
    // The page folders are looked up for every page: their real paths are worked out once.
    IssuePaths::FolderCache folders;
    const QString& pubFolder = in.pubFolder;
    const QDomElement root = doc.documentElement();
    // Right-to-left needs exactly "false"; a missing attribute or "False" leaves the issue left to
    // right.
    out->isArabic = root.attribute(QStringLiteral("LeftToRightReading")) == QLatin1String("false");
    out->folarioVersion = root.attribute(QStringLiteral("FolarioVersion"));
    out->folarioName = root.attribute(QStringLiteral("name"));
    out->numericPageNames = anyCaseTrue(root.attribute(QStringLiteral("NumericPageNames")));
    out->pubDate = root.attribute(QStringLiteral("pubDate"));
    out->publisher = root.attribute(QStringLiteral("publisher"));
    out->saveType = root.attribute(QStringLiteral("saveType"));
    out->hasCovers = anyCaseTrue(root.attribute(QStringLiteral("hasCovers")));
    out->iocp = root.attribute(QStringLiteral("IOCP"));
    // A child element rather than an attribute, and matched exactly: "True" leaves sharing off,
    // unlike the two flags read with anyCaseTrue().
    out->enableEmailSharing = childText(root, QStringLiteral("enableEmailSharing")) == QLatin1String("true");

    // Source pages by id; a later one of the same id replaces an earlier one.
    // The elements are kept as they are: when the document goes, the
    // elements still held outlive it with their contents, and the rest of
    // the manifest is freed.
    const QDomElement sourcePages = root.firstChildElement(QStringLiteral("SourcePages"));
    for (QDomElement e = sourcePages.firstChildElement(QStringLiteral("SourcePage")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SourcePage")))
        out->sourcePageInfoMap.insert(e.attribute(QStringLiteral("id")), e);
    // Counts distinct ids, not elements: two source pages with id "7" make one.
    out->totalPages = int(out->sourcePageInfoMap.size());

    // Assets in manifest order, with the music entries they make.
    const bool music = in.music;
    // The hash has no order, so musicOrder notes each id when it first appears. A later audio
    // asset with the same id replaces the entry but keeps the earlier place in the list.
    QHash<QString, MusicEntry> musicById;
    QStringList musicOrder;
    const QDomElement assets = root.firstChildElement(QStringLiteral("Assets"));
    for (QDomElement g = assets.firstChildElement(QStringLiteral("AssetGroup")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("AssetGroup"))) {
        for (QDomElement a = g.firstChildElement(QStringLiteral("Asset")); !a.isNull();
             a = a.nextSiblingElement(QStringLiteral("Asset"))) {
            // The map passed in holds just the assets read so far, as this one is added
            // afterwards; an asset can find there only those that precede it in the manifest.
            auto asset = AssetModel::fromElement(a, out->assetMap, pubFolder);
            out->assetMap.insert(asset->id, asset);
            if (music && asset->type == QLatin1String("audio")) {
                MusicEntry entry;
                entry.name = asset->name;
                entry.file = asset->value;
                entry.filePath = IssuePaths::resolveInside(pubFolder, asset->value);
                if (!musicById.contains(asset->id)) musicOrder.append(asset->id);
                musicById.insert(asset->id, entry);
            }
        }
    }

    // Sections, with the page-picker highlights, the tables of contents and the music pages.
    Section::Sources sources;
    // These point into `out`, so both maps have to be filled before the first section is built.
    sources.sourcePages = &out->sourcePageInfoMap;
    sources.assets = &out->assetMap;
    sources.totalPages = out->totalPages;
    sources.hasCovers = out->hasCovers;
    sources.issueFolder = pubFolder;
    sources.pageFiles = pageFiles;
    const QDomElement sectionsElement = root.firstChildElement(QStringLiteral("Sections"));
    for (QDomElement se = sectionsElement.firstChildElement(QStringLiteral("Section")); !se.isNull();
         se = se.nextSiblingElement(QStringLiteral("Section"))) {
        auto section = std::make_shared<Section>(in.pub);
        section->build(se, sources);
        // Asset types are put in upper case before the comparison, so pickerTypes has to hold
        // upper-case names: "video" matches "VIDEO" but not an entry "Video".
        for (const auto& page : section->pages) {
            if (page->markups.isEmpty()) continue;
            bool marked = false;
            for (const auto& m : page->markups)
                if (m->asset && in.pickerTypes.contains(m->asset->type.toUpper())) marked = true;
            out->pagePickerHighlightMap.insert(page->id, marked);
        }
        if (!section->tableOfContents.isEmpty()) out->hasTableOfContents = true;
        out->tableOfContents.append(section->tableOfContents);
        if (music) {
            const QDomElement pages = se.firstChildElement(QStringLiteral("Pages"));
            for (QDomElement p = pages.firstChildElement(QStringLiteral("Page")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("Page"))) {
                const QDomElement markups = p.firstChildElement(QStringLiteral("Markups"));
                // Takes markups of whatever element name. The entry is changed in place and later
                // pages overwrite earlier ones, so an audio asset used on pages 3 and 9 ends up
                // with page 9.
                for (QDomElement m = markups.firstChildElement(); !m.isNull(); m = m.nextSiblingElement()) {
                    const QString ref = childText(m, QStringLiteral("Assetref"));
                    auto it = musicById.find(ref);
                    if (it == musicById.end()) continue;
                    it->page = p.attribute(QStringLiteral("PageInPub"));
                    it->displayName = p.attribute(QStringLiteral("displayName"));
                }
            }
        }
        // A section without pages is still listed (sidebar, contents); going to it changes nothing.
        if (section->pages.isEmpty()) Log::warn(TAG, QStringLiteral("section %1 has no pages").arg(section->name));
        out->sections.append(section);
    }

    if (music) {
        QList<MusicEntry> list;
        for (const QString& id : musicOrder) list.append(musicById.value(id));
        // Entries without a page go last.
        auto key = [](const MusicEntry& e) {
            bool ok = false;
            const double v = e.page.toDouble(&ok);
            return ok && std::isfinite(v) ? v : INFINITY;
        };
        // Stable, so that entries of the same page, and those without one, stay in manifest order.
        std::stable_sort(list.begin(), list.end(),
                         [&](const MusicEntry& a, const MusicEntry& b) { return key(a) < key(b); });
        out->musicList = list;
    }

    out->anyPageShown = std::any_of(out->sections.cbegin(), out->sections.cend(), [](const SectionPtr& s) {
        return std::any_of(s->pages.cbegin(), s->pages.cend(), [](const PageModelPtr& p) { return p->hasSourcePage; });
    });
    // The caller turns this into an error or drops the glance, so layouts and previews would be
    // wasted work.
    if (!out->anyPageShown) return;

    for (const auto& s : out->sections) s->buildPageLayouts();

    // Missing previews, in reading order, so that the first pages come first.
    QList<PageModelPtr> pages;
    for (const auto& s : out->sections) pages.append(s->pages);
    // char rather than bool: vector<bool> packs several flags into one byte, and threads writing
    // neighbouring flags would then race.
    std::vector<char> missing(pages.size(), 0);
    parallelRanges(int(pages.size()), 100, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const PageModel& page = *pages[i];
            // The look-ahead answers for pages it has already examined; without one, or when it
            // does not know the page, the page checks for itself.
            if (const std::optional<bool> known =
                    pageFiles ? pageFiles->previewMissing(page) : std::nullopt) {
                missing[i] = *known;
                continue;
            }
            missing[i] = page.previewMissing();
        }
    });
    // Collected in one thread by index, so the list keeps reading order whichever range finished
    // first.
    for (int i = 0; i < pages.size(); ++i)
        if (missing[i]) out->missingPreviews.append(pages[i]->swfFile);
}

// A shortcut that may give up at any step: null just means that no early spread is sent, and the
// worker goes on with the whole manifest.
std::shared_ptr<Publication::Content> Publication::buildFirstSpread(const QByteArray& manifest,
                                                                    const BuildInputs& in) {
    const QByteArray glance = FirstSpreadGlance::manifestOfFirstSpread(manifest);
    if (glance.isEmpty()) return nullptr;
    // The glance is made of pieces of the manifest no deeper than the limit.
    QDomDocument doc;
    if (!doc.setContent(glance)) return nullptr;
    // Works on a copy, so that switching music off here does not reach the build of the whole
    // model that follows with the same inputs.
    BuildInputs glanceInputs = in;
    glanceInputs.music = false;
    auto content = std::make_shared<Content>();
    processForViewing(doc, glanceInputs, nullptr, content.get());
    if (!content->anyPageShown || content->sections.size() != 1) return nullptr;
    // The section keeps the first spread alone, and the pages nothing to act on.
    Section& section = *content->sections.first();
    if (section.pageSpreads.isEmpty()) return nullptr;
    // Held by value, because the next line replaces the list it comes from. The pages are then cut
    // down to the same spread; a side without a page is null and matches none of them.
    const PageSpreadModelPtr first = section.pageSpreads.first();
    section.pageSpreads = {first};
    section.pages.removeIf([&](const PageModelPtr& p) { return p != first->left && p != first->right; });
    for (const auto& page : section.pages) page->markups.clear();
    section.tableOfContents.clear();
    return content;
}

// Runs on the UI thread and empties `c` as it goes. A field added to Content needs its own line
// here, or it is lost with the Content.
void Publication::adopt(Content& c) {
    isArabic = c.isArabic;
    folarioVersion = std::move(c.folarioVersion);
    folarioName = std::move(c.folarioName);
    numericPageNames = c.numericPageNames;
    pubDate = std::move(c.pubDate);
    publisher = std::move(c.publisher);
    saveType = std::move(c.saveType);
    hasCovers = c.hasCovers;
    iocp = std::move(c.iocp);
    enableEmailSharing = c.enableEmailSharing;
    sourcePageInfoMap = std::move(c.sourcePageInfoMap);
    totalPages = c.totalPages;
    assetMap = std::move(c.assetMap);
    musicList = std::move(c.musicList);
    pagePickerHighlightMap = std::move(c.pagePickerHighlightMap);
    hasTableOfContents = c.hasTableOfContents;
    tableOfContents = std::move(c.tableOfContents);
    sections = std::move(c.sections);
    m_firstSpreadAhead.reset();

    // Without a queue the missing previews are not kept for later, so setPreviewQueue() has to be
    // called before loading ends.
    if (m_previews)
        for (const QString& movie : std::as_const(c.missingPreviews)) m_previews->addJob(movie);

    // Both flags are set before init goes out, so handlers see a finished model and a
    // cancelLoading() called from one of them does nothing.
    initialized = true;
    m_finished = true;
    init.dispatch();
}
