#include "readerlibrary/pubViewing/issue/PageFileLookAhead.h"
#include <QXmlStreamReader>
#include "platform/core/XmlLimits.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"

namespace {
// A few threads: looking at files mostly waits on the disk.
constexpr int RESOLVERS = 3;
// The names a resolving thread takes at a time.
constexpr size_t BATCH = 16;

// One key for the four names; no name read from XML holds a NUL.
QString keyOf(const QString& name, const QString& swf, const QString& thumbnail, const QString& pageText) {
    const QChar nul(0);
    return name + nul + swf + nul + thumbnail + nul + pageText;
}
}  // namespace

PageFileLookAhead::PageFileLookAhead(const QByteArray& xml, const QString& issueFolder,
                                     const std::atomic_bool* cancelled)
    : m_issueFolder(issueFolder), m_cancelled(cancelled) {
    for (int i = 0; i < RESOLVERS; ++i) m_resolvers.emplace_back([this] { resolve(); });
    m_reader = std::thread([this, xml] { read(xml); });
}

PageFileLookAhead::~PageFileLookAhead() { stop(); }

bool PageFileLookAhead::stopped() const { return m_stop || (m_cancelled && *m_cancelled); }

void PageFileLookAhead::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_queued.notify_all();
    finish();
}

void PageFileLookAhead::finish() {
    if (m_finished) return;
    if (m_reader.joinable()) m_reader.join();
    for (std::thread& t : m_resolvers)
        if (t.joinable()) t.join();
    m_finished = true;
}

// Picks the names out of each SourcePage of a SourcePages element below the
// root, as the document's own reading takes them: the text of the first
// child element of that name. A source page whose names hold an entity
// reference is left out; a document type declaration (which may declare
// entities) ends the look-ahead, as do a depth the parse would refuse and
// the end of what is well-formed.
void PageFileLookAhead::read(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);  // the document is read without namespaces too
    int depth = 0;
    bool inSourcePages = false, inSourcePage = false, sure = true;
    QString* field = nullptr;  // the name being read, while inside its element
    int fieldDepth = 0;
    Names names;
    bool seen[4] = {};
    std::vector<Names> found;
    auto handOver = [&](bool last) {
        {
            std::lock_guard lock(m_mutex);
            for (Names& n : found) m_queue.push_back(std::move(n));
            if (last) m_readDone = true;
        }
        found.clear();
        m_queued.notify_all();
    };
    while (!reader.atEnd() && !stopped()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) break;
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > XmlLimits::MAX_DEPTH) break;
            const QStringView tag = reader.qualifiedName();
            if (depth == 2) {
                inSourcePages = tag == QLatin1String("SourcePages");
            } else if (depth == 3 && inSourcePages && tag == QLatin1String("SourcePage")) {
                inSourcePage = true;
                sure = true;
                names = Names();
                std::fill(std::begin(seen), std::end(seen), false);
            } else if (depth == 4 && inSourcePage) {
                static const QLatin1String tags[4] = {QLatin1String("name"), QLatin1String("SwfFileName"),
                                                      QLatin1String("thumbnail"),
                                                      QLatin1String("PageTextFileName")};
                QString* targets[4] = {&names.name, &names.swfFilename, &names.thumbnailFilename,
                                       &names.pageTextFileName};
                for (int i = 0; i < 4; ++i)
                    if (tag == tags[i] && !seen[i]) {
                        seen[i] = true;
                        field = targets[i];
                        fieldDepth = depth;
                    }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (field && depth == fieldDepth) field = nullptr;
            if (depth == 3 && inSourcePage) {
                inSourcePage = false;
                if (sure) found.push_back(std::move(names));
                if (found.size() >= BATCH) handOver(false);
            }
            if (depth == 2) inSourcePages = false;
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            if (field) field->append(reader.text());
        } else if (token == QXmlStreamReader::EntityReference) {
            if (inSourcePage) sure = false;
        }
    }
    handOver(true);
}

void PageFileLookAhead::resolve() {
    // The folders of this thread's pages are worked out once each.
    IssuePaths::FolderCache folders;
    std::vector<Names> batch;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return !m_queue.empty() || m_readDone || stopped(); });
            if (stopped() || (m_queue.empty() && m_readDone)) return;
            const size_t n = std::min(BATCH, m_queue.size());
            batch.assign(std::make_move_iterator(m_queue.end() - n), std::make_move_iterator(m_queue.end()));
            m_queue.resize(m_queue.size() - n);
        }
        for (const Names& n : batch) {
            if (stopped()) return;
            PageModel page;
            page.name = n.name;
            page.swfFilename = n.swfFilename;
            page.thumbnailFilename = n.thumbnailFilename;
            page.pageTextFileName = n.pageTextFileName;
            page.resolveFiles(m_issueFolder);
            Files f{page.folder,     page.swfFile,       page.swfUrl,       page.previewFile,
                    page.previewUrl, page.thumbnailFile, page.thumbnailUrl, page.pageTextFile};
            f.previewMissing = page.previewMissing();
            std::lock_guard lock(m_mutex);
            m_files.insert(keyOf(n.name, n.swfFilename, n.thumbnailFilename, n.pageTextFileName),
                           std::move(f));
        }
    }
}

const PageFileLookAhead::Files* PageFileLookAhead::find(const PageModel& page) const {
    if (!m_finished || m_stop) return nullptr;
    auto it =
        m_files.constFind(keyOf(page.name, page.swfFilename, page.thumbnailFilename, page.pageTextFileName));
    return it == m_files.constEnd() ? nullptr : &*it;
}

bool PageFileLookAhead::fill(PageModel& page) const {
    const Files* f = find(page);
    if (!f) return false;
    page.folder = f->folder;
    page.swfFile = f->swfFile;
    page.swfUrl = f->swfUrl;
    page.previewFile = f->previewFile;
    page.previewUrl = f->previewUrl;
    page.thumbnailFile = f->thumbnailFile;
    page.thumbnailUrl = f->thumbnailUrl;
    page.pageTextFile = f->pageTextFile;
    return true;
}

std::optional<bool> PageFileLookAhead::previewMissing(const PageModel& page) const {
    const Files* f = find(page);
    if (!f) return std::nullopt;
    return f->previewMissing;
}
