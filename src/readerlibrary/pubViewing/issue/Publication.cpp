#include "readerlibrary/pubViewing/issue/Publication.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/XmlLimits.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("Publication");

QString childText(const QDomElement& e, const QString& name) { return e.firstChildElement(name).text(); }
bool anyCaseTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Reads and parses an XML file of the issue folder; on failure the reason
// goes into `error`. A set `cancelled` stops the reading between chunks.
bool readXml(const QString& path, QDomDocument* doc, QString* error, const std::atomic_bool* cancelled = nullptr) {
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
    while (!f.atEnd() && bytes.size() <= Publication::MAX_MANIFEST_BYTES) {
        if (cancelled && *cancelled) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    if (bytes.size() > Publication::MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("file too large (over %1 bytes)").arg(Publication::MAX_MANIFEST_BYTES);
        return false;
    }
    if (!XmlLimits::depthWithin(bytes, XmlLimits::MAX_DEPTH, error)) return false;
    QString message;
    int line = 0, column = 0;
    if (!doc->setContent(bytes, &message, &line, &column)) {
        *error = QStringLiteral("not well-formed XML (%1 at %2:%3)").arg(message).arg(line).arg(column);
        return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<Publication> Publication::create(std::shared_ptr<PublicationModel> pubmodel) {
    return std::make_shared<Publication>(std::move(pubmodel));
}

Publication::Publication(std::shared_ptr<PublicationModel> pubmodel) : m_pubmodel(std::move(pubmodel)) {}
// A read still running stops at its next chunk; its result is dropped with the watcher.
Publication::~Publication() { *m_readCancelled = true; }

int Publication::id() const { return m_pubmodel ? m_pubmodel->id() : 0; }
QString Publication::name() const { return m_pubmodel ? m_pubmodel->name() : QString(); }
QString Publication::lastPageViewed() const {
    return m_pubmodel ? m_pubmodel->last_page_viewed() : QString();
}
void Publication::setLastPageViewed(const QString& address) {
    if (m_pubmodel) m_pubmodel->setLastPageViewed(address);
}
QString Publication::baseUrl() const { return m_pubmodel ? m_pubmodel->baseURL() : QString(); }

void Publication::setCurrentSection(const SectionPtr& section) {
    if (section == m_currentSection) return;
    m_currentSection = section;
    Event e(CURRENT_SECTION_CHANGE);
    EventDispatcher::dispatch(this, e);
}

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

PageModelPtr Publication::pageAt(const QString& address) const {
    const int colon = int(address.indexOf(QLatin1Char(':')));
    if (colon < 0) return nullptr;
    const SectionPtr s = getSection(address.left(colon));
    return s ? s->page(address.mid(colon + 1).toInt()) : nullptr;
}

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
    QPointer<Publication> self(this);
    m_chooser(versions, [self](int index) {
        if (!self) return;
        if (C::isAndroid()) emit self->hideScrimRequested();
        const bool chosen = index >= 0 && index < self->versions.size();
        self->prepareForViewing(chosen ? self->versions.at(index) : self->versions.first());
    });
}

void Publication::fail(const QString& logLine) {
    if (m_finished) return;
    m_finished = true;
    Log::warn(TAG, logLine);
    loadFailed.dispatch(
        RM::s(QStringLiteral("publication.openError")).isNull()
            ? QStringLiteral("This issue cannot be opened. Please delete it and download it again.")
            : RM::s(QStringLiteral("publication.openError")));
}

void Publication::prepareForViewing(const std::optional<IssueVersion>& version) {
    if (m_finished) return;
    pubFolder = m_pubmodel ? m_pubmodel->pathToFolder() : QString();
    if (pubFolder.isEmpty() || !QFileInfo(pubFolder).isDir()) {
        fail(QStringLiteral("Publication::prepareForViewing() the issue folder does not exist: ") +
             pubFolder);
        return;
    }
    QString manifest;
    if (version && !skipVersion && QFileInfo::exists(pubFolder + QStringLiteral("/versions.xml"))) {
        currentVersion = version->projectName;
        manifest = IssuePaths::resolveInside(pubFolder, version->fileName);
    } else {
        currentVersion.clear();
        manifest = pubFolder + QStringLiteral("/index.xml");
    }
    if (!manifest.isEmpty()) manifest = IssuePaths::keepInside(pubFolder, manifest);
    // The manifest is read and parsed on a worker thread; the finished
    // document is handed over whole and only the UI thread touches it after.
    auto cancelled = m_readCancelled;
    m_manifestRead = new QFutureWatcher<ManifestRead>(this);
    connect(m_manifestRead, &QFutureWatcher<ManifestRead>::finished, this, [this, watcher = m_manifestRead] {
        watcher->deleteLater();
        if (m_manifestRead == watcher) m_manifestRead = nullptr;
        if (m_finished || *m_readCancelled) return;
        const ManifestRead read = watcher->result();
        if (!read.ok) {
            fail(QStringLiteral("Publication::prepareForViewing() HTTPService fault: ") + read.error);
            return;
        }
        processForViewing(read.doc);
    });
    m_manifestRead->setFuture(QtConcurrent::run([manifest, cancelled] {
        ManifestRead read;
        read.ok = readXml(manifest, &read.doc, &read.error, cancelled.get());
        return read;
    }));
}

bool Publication::readingManifest() const { return m_manifestRead != nullptr; }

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

void Publication::processForViewing(const QDomDocument& doc) {
    const QDomElement root = doc.documentElement();
    isArabic = root.attribute(QStringLiteral("LeftToRightReading")) == QLatin1String("false");
    folarioVersion = root.attribute(QStringLiteral("FolarioVersion"));
    folarioName = root.attribute(QStringLiteral("name"));
    numericPageNames = anyCaseTrue(root.attribute(QStringLiteral("NumericPageNames")));
    pubDate = root.attribute(QStringLiteral("pubDate"));
    publisher = root.attribute(QStringLiteral("publisher"));
    saveType = root.attribute(QStringLiteral("saveType"));
    hasCovers = anyCaseTrue(root.attribute(QStringLiteral("hasCovers")));
    iocp = root.attribute(QStringLiteral("IOCP"));
    enableEmailSharing = childText(root, QStringLiteral("enableEmailSharing")) == QLatin1String("true");

    // Source pages by id; a later one of the same id replaces an earlier one.
    const QDomElement sourcePages = root.firstChildElement(QStringLiteral("SourcePages"));
    for (QDomElement e = sourcePages.firstChildElement(QStringLiteral("SourcePage")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SourcePage")))
        sourcePageInfoMap.insert(e.attribute(QStringLiteral("id")), e.cloneNode(true).toElement());
    totalPages = int(sourcePageInfoMap.size());

    // Assets in manifest order, with the music entries they make.
    const bool music = AP::i()->musicPlayerEnabled;
    QHash<QString, MusicEntry> musicById;
    QStringList musicOrder;
    const QDomElement assets = root.firstChildElement(QStringLiteral("Assets"));
    for (QDomElement g = assets.firstChildElement(QStringLiteral("AssetGroup")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("AssetGroup"))) {
        for (QDomElement a = g.firstChildElement(QStringLiteral("Asset")); !a.isNull();
             a = a.nextSiblingElement(QStringLiteral("Asset"))) {
            auto asset = AssetModel::fromElement(a, assetMap, pubFolder);
            assetMap.insert(asset->id, asset);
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
    const QStringList pickerTypes = AP::i()->pagePickerAssetTypes;
    const QDomElement sectionsElement = root.firstChildElement(QStringLiteral("Sections"));
    for (QDomElement se = sectionsElement.firstChildElement(QStringLiteral("Section")); !se.isNull();
         se = se.nextSiblingElement(QStringLiteral("Section"))) {
        auto section = std::make_shared<Section>(weak_from_this());
        section->build(se);
        for (const auto& page : section->pages) {
            if (page->markups.isEmpty()) continue;
            bool marked = false;
            for (const auto& m : page->markups)
                if (m->asset && pickerTypes.contains(m->asset->type.toUpper())) marked = true;
            pagePickerHighlightMap.insert(page->id, marked);
        }
        if (!section->tableOfContents.isEmpty()) hasTableOfContents = true;
        tableOfContents.append(section->tableOfContents);
        if (music) {
            const QDomElement pages = se.firstChildElement(QStringLiteral("Pages"));
            for (QDomElement p = pages.firstChildElement(QStringLiteral("Page")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("Page"))) {
                const QDomElement markups = p.firstChildElement(QStringLiteral("Markups"));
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
        sections.append(section);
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
        std::stable_sort(list.begin(), list.end(),
                         [&](const MusicEntry& a, const MusicEntry& b) { return key(a) < key(b); });
        musicList = list;
    }

    const bool anyPageShown = std::any_of(sections.cbegin(), sections.cend(), [](const SectionPtr& s) {
        return std::any_of(s->pages.cbegin(), s->pages.cend(), [](const PageModelPtr& p) { return p->hasSourcePage; });
    });
    if (!anyPageShown) {
        fail(QStringLiteral("Publication::prepareForViewing() the manifest has no page that can be shown"));
        return;
    }

    for (const auto& s : sections) s->buildPageLayouts();

    // Missing previews, in reading order, so that the first pages come first.
    for (const auto& s : sections)
        for (const auto& page : s->pages)
            if (m_previews && !page->swfFile.isEmpty() && QFileInfo::exists(page->swfFile) &&
                !page->previewFile.isEmpty() && !QFileInfo::exists(page->previewFile))
                m_previews->addJob(page->swfFile);

    initialized = true;
    m_finished = true;
    init.dispatch();
}
