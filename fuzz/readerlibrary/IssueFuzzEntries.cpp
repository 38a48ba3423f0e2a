// Fuzz entries of the content an issue brings: its manifests, cue files,
// on-demand asset lists, the bundles' navigation requests, page addresses and
// the annotation files readers exchange.
#include "ReaderFuzzEntries.h"
#include "FuzzSupport.h"

#include "platform/core/LocalStore.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/annExport/AnnotationStore.h"
#include "readerlibrary/download/OnDemandAssets.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/PageAddress.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/FirstSpreadGlance.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include "readerlibrary/pubViewing/media/CueFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <cmath>

namespace {

// Shared by the issue models made here, so a folder worked out from one model is the folder
// another one opens.
const QString kIssueGuid = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000beef");
constexpr size_t kMaxManifestInput = 1 << 20;
// Longest wait for an issue to report success or failure; running past it counts as a finding.
constexpr int kMaxOpenMs = 20000;

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write is caught as well as a failed open. Either one aborts, so a full disk looks
    // like a finding.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fault("cannot write a fixture file");
}

std::shared_ptr<PublicationModel> issueModel() {
    auto pub = std::make_shared<PublicationModel>();
    pub->setId(5150);
    pub->setName(QStringLiteral("Fuzzed issue"));
    pub->setGuid(kIssueGuid);
    pub->setUrl(QStringLiteral("http://127.0.0.1:1/content/%1/%1.zip").arg(kIssueGuid));
    return pub;
}

// A derived file is either missing ("") or inside the issue folder.
void checkFile(const QString& path, const QString& folder, const char* what) {
    if (!path.isEmpty() && !isInside(path, folder)) fault(what);
}

// What the open issue must satisfy whatever its manifest said.
void checkOpenIssue(const Publication& pub) {
    const QString folder = pub.pubFolder;
    int pagesSeen = 0;
    for (const SectionPtr& section : pub.sections) {
        if (!section) fault("a null section");
        for (const PageModelPtr& page : section->pages) {
            if (!page) fault("a null page");
            // Counted over the sections, so that an issue whose sections are all empty is caught
            // at the end.
            ++pagesSeen;
            checkFile(page->swfFile, folder, "page movie outside the issue folder");
            checkFile(page->previewFile, folder, "page preview outside the issue folder");
            checkFile(page->thumbnailFile, folder, "thumbnail outside the issue folder");
            checkFile(page->pageTextFile, folder, "page text outside the issue folder");
            // Written so that NaN, infinity, zero and negative sizes are all refused; NaN would
            // slip through the comparisons with 0 alone.
            const QSizeF size = page->layoutSize();
            if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 ||
                size.height() <= 0)
                fault("a page without a usable layout size");
            for (const auto& markup : page->markups) {
                if (!markup) fault("a null markup");
                // Unlike a page, a hit area may be empty or negative in size; it has to be finite.
                const QRectF hit = markup->hitArea();
                if (!std::isfinite(hit.x()) || !std::isfinite(hit.y()) || !std::isfinite(hit.width()) ||
                    !std::isfinite(hit.height()))
                    fault("a markup whose hit area is not finite");
                (void)markup->getHtmlMarkupUrl(folder, false);
                (void)markup->getHtmlMarkupUrl(folder, true);
            }
            // Numbers below 1 are let through without a lookup. For the others the section must
            // find some page under that number, though not necessarily this one.
            if (page->pageInSection >= 1 && section->page(page->pageInSection) == nullptr)
                fault("a page that its own section does not find by number");
            if (section->spreadIndexOf(page) < 0) fault("a page on no spread of its section");
        }
        // A spread with one side is fine, such as a single page standing alone; one with neither
        // side is not.
        for (const PageSpreadModelPtr& spread : section->pageSpreads)
            if (!spread || (!spread->left && !spread->right)) fault("an empty spread");
        for (const TableOfContentsEntry& e : section->tableOfContents) (void)e.pageAddress();
    }
    if (pagesSeen == 0) fault("an issue opened without a page");
    // An entry may point at a page that does not exist, so the result is dropped and the lookup
    // just has to return.
    for (const TableOfContentsEntry& e : pub.tableOfContents) (void)pub.pageAt(e.pageAddress());
    if (pub.musicList)
        for (const MusicEntry& m : *pub.musicList) checkFile(m.filePath, folder, "music file outside the issue folder");
}

// Opens the issue in `folder` and waits for its one answer.
void openAndCheck(const std::function<void(Publication&)>& prepare) {
    // The order matters: listeners are attached first and prepare() runs before initialize(), so
    // an answer given during initialize() is still counted and a version chooser is in place when
    // it is needed.
    auto pub = Publication::create(issueModel());
    int inits = 0, failures = 0;
    pub->init.add([&] { ++inits; });
    pub->loadFailed.add([&](const QString& text) {
        // A failure to open is an accepted outcome for a bad manifest, provided it carries a
        // message.
        if (text.isEmpty()) fault("an issue that cannot be opened without a text for the reader");
        ++failures;
    });
    prepare(*pub);
    pub->initialize();
    if (!spinUntil([&] { return inits + failures > 0; }, kMaxOpenMs)) fault("opening an issue never ends");
    // The condition is never true, so this just runs the event loop for a little over 10 ms.
    spinUntil([] { return false; }, 10);  // a second answer would come now
    // One success and no failure passes, and so does the reverse. Two successes, or a success
    // followed by a late failure, add up to 2 and are a finding.
    if (inits + failures != 1) fault("opening an issue answered more than once");
    if (inits == 1) checkOpenIssue(*pub);
}

// Two small page folders that a manifest may name, as the publisher lays
// them out.
void placePageFolders(const QString& folder) {
    for (const char* name : {"page_001", "page_002"}) {
        // Gives folder/page_001/page_001, to which the endings are added: page_001s.swf and
        // page_001.jpg. The contents are stubs, enough for the files to exist but not to be drawn.
        const QString page = folder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/') + QLatin1String(name);
        writeFile(page + QStringLiteral("s.swf"), "FWS");
        writeFile(page + QStringLiteral(".jpg"), "jpg");
    }
}

// A manifest of one section with one page, p1, which refers to source page sp1 and so to the files
// of page_001. The folder page_002 lies on disk unused by it.
const QByteArray kSmallIndex = R"(<?xml version="1.0" encoding="utf-8"?>
<Issue><SourcePages><SourcePage id="sp1"><name>page_001</name><jpg width="1000" height="1300">page_001.jpg</jpg><SwfFileName>page_001s.swf</SwfFileName></SourcePage></SourcePages>
<Sections><Section><name>A</name><id>A</id><Pages><Page id="p1"><SourcePageRef>sp1</SourcePageRef></Page></Pages></Section></Sections><Assets/></Issue>)";

}  // namespace

int issueIndexFuzzOne(const uint8_t* data, size_t size) {
    if (size > kMaxManifestInput) return 0;
    // Must come before pathToFolder(), since it sets up the storage the path belongs to, and must
    // live until the issue has been checked.
    FreshReader reader;
    const QString folder = issueModel()->pathToFolder();
    placePageFolders(folder);
    writeFile(folder + QStringLiteral("/index.xml"), bytesOf(data, size));
    // No preparation is needed; both a successful open and a reported failure are accepted.
    openAndCheck([](Publication&) {});
    return 0;
}

int firstSpreadGlanceFuzzOne(const uint8_t* data, size_t size) {
    if (size > kMaxManifestInput) return 0;
    const QByteArray xml = bytesOf(data, size);
    const QByteArray glance = FirstSpreadGlance::manifestOfFirstSpread(xml);
    // An empty glance means that none could be taken, which is allowed for any input.
    if (glance.isEmpty()) return 0;
    // Pieces of the input that do not overlap, and a few tags around them.
    if (glance.size() > xml.size() + 160) fault("the glance is larger than the manifest it was taken of");
    // Whole elements of a well-formed document are well-formed.
    QDomDocument whole, seen;
    // The glance is parsed only when the whole manifest parses, so malformed input puts no demand
    // on it.
    if (whole.setContent(xml) && !seen.setContent(glance))
        fault("the glance at a well-formed manifest is not");
    return 0;
}

int issueVersionsFuzzOne(const uint8_t* data, size_t size) {
    if (size > kMaxManifestInput) return 0;
    FreshReader reader;
    const QString folder = issueModel()->pathToFolder();
    placePageFolders(folder);
    // Both manifests are valid, so a fuzzed version list that names either of them leads to an
    // issue that can be opened. What varies is the list itself.
    writeFile(folder + QStringLiteral("/index.xml"), kSmallIndex);
    writeFile(folder + QStringLiteral("/second.xml"), kSmallIndex);
    writeFile(folder + QStringLiteral("/versions.xml"), bytesOf(data, size));
    // The reader picks the last version offered; an empty list is a fault of
    // the chooser's caller.
    openAndCheck([](Publication& pub) {
        pub.setVersionChooser([](const QList<IssueVersion>& versions, std::function<void(int)> done) {
            if (versions.isEmpty()) fault("the version picker offered no version");
            // With three versions this answers 2, the index of the last. The answer is given
            // inside the call, before the chooser returns.
            done(int(versions.size()) - 1);
        });
    });
    return 0;
}

int cueFileFuzzOne(const uint8_t* data, size_t size) {
    const QList<PageTurnCue> cues = CueFile::parse(bytesOf(data, size));
    for (const PageTurnCue& cue : cues) {
        const auto second = cue.second();
        // A cue may have no second at all. If it has one, it must be above 0 and equal to the
        // cue's own time: a cue at 20 may give 20, while one at 2.5 may give none but not 2.
        if (second && *second <= 0) fault("a cue at a second that is not above 0");
        if (second && double(*second) != cue.when) fault("a cue applies at another second than it names");
    }
    // The probes lie on both sides of 0, with 2^40 as a very large position. At -1 and 0 no cue
    // may apply; for the rest the lookup just has to return.
    for (qint64 s : {qint64(-1), qint64(0), qint64(1), qint64(20), qint64(1) << 40}) {
        const auto to = CueFile::pageFor(cues, s);
        if (to && s <= 0) fault("a cue applies at a second that is not above 0");
    }
    return 0;
}

int onDemandAssetsFuzzOne(const uint8_t* data, size_t size) {
    bool ok = false;
    const QStringList paths = OnDemandAssetWalker::assetPaths(bytesOf(data, size), &ok);
    // A failed read must not hand back the paths found before the failure. A successful read with
    // no paths is fine.
    if (!ok && !paths.isEmpty()) fault("asset paths from an unreadable asset list");
    return 0;
}

int bundleRequestFuzzOne(const uint8_t* data, size_t size) {
    // Bytes that are not valid UTF-8 become replacement characters, so the reader of the request
    // gets a proper string whatever the input.
    const QString location = QString::fromUtf8(bytesOf(data, size));
    const HtmlBundle::Request r = HtmlBundle::read(location);
    // The event must come from a parameter of that name; a request without an event is accepted.
    if (!r.event.isEmpty() && !r.has(QStringLiteral("event"))) fault("an event without its parameter");
    (void)HtmlBundle::pageAddress(r.param(QStringLiteral("section_page")), QStringLiteral("A"));
    // The flag asks for the changed look, which may alter the address but must leave at most one
    // question mark. Without the flag the address comes back exactly as given.
    const QString entry = HtmlBundle::entryUrl(location, true);
    if (entry.count(QLatin1Char('?')) > 1) fault("a bundle entry address with two queries");
    if (HtmlBundle::entryUrl(location, false) != location) fault("the normal look changed a bundle address");
    return 0;
}

int pageAddressFuzzOne(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(bytesOf(data, size));
    const auto address = PageAddress::parse(text);
    // Three ways of judging the same text must agree: parse(), isPageAddress() and
    // GotoPageEvent::create(). A text that one of them accepts and another refuses is a finding.
    if (address.has_value() != PageAddress::isPageAddress(text)) fault("an address read by one rule and refused by the other");
    const auto request = GotoPageEvent::create(text);
    if (bool(request) != address.has_value()) fault("a go-to request made from a text that is no address");
    // The round trip is tried for whole page numbers from 1 to below a million, which the cast to
    // int keeps exactly, and for section names without a colon. Section A with page 12 must read
    // back as A and 12; page 2.5 is skipped.
    if (address && !address->sectionName.contains(QLatin1Char(':')) && std::isfinite(address->pageNumber) &&
        address->pageNumber >= 1 && address->pageNumber < 1e6 &&
        address->pageNumber == std::floor(address->pageNumber)) {
        const auto again = PageAddress::parse(PageAddress::make(address->sectionName, int(address->pageNumber)));
        if (!again || again->sectionName != address->sectionName || again->pageNumber != address->pageNumber)
            fault("a made page address does not read back");
    }
    return 0;
}

int annotationImportFuzzOne(const uint8_t* data, size_t size) {
    if (size > kMaxManifestInput) return 0;
    FreshReader reader;
    // Two separately named stores are used, so the second import starts empty and its counts can
    // be compared with those of the first.
    LocalStore* first = LocalStore::named(QStringLiteral("fuzzAnnotationsFirst"));
    const AnnotationFile::ImportResult result = AnnotationFile::importJson(first, bytesOf(data, size));
    if (result.status != AnnotationFile::ImportResult::Status::Imported) {
        // A refused import must be all or nothing: no record may be left from the part read before
        // the refusal.
        if (AnnotationStore(first).hasAnyData()) fault("a refused import wrote annotations");
        return 0;
    }
    if (result.guid.isEmpty()) fault("an import without an issue");
    if (result.strokes < 0 || result.labels < 0 || result.skipped < 0) fault("negative import counts");
    // What was imported exports to a file that imports to the same records.
    const QVariant stored = AnnotationStore(first).issue(result.guid);
    const QByteArray exported = AnnotationFile::exportJson(result.guid, stored);
    if (exported.isEmpty()) {
        // An empty export is accepted when nothing was imported, for example when every record was
        // skipped.
        if (result.strokes + result.labels > 0) fault("imported records that export to nothing");
        return 0;
    }
    LocalStore* second = LocalStore::named(QStringLiteral("fuzzAnnotationsSecond"));
    const AnnotationFile::ImportResult again = AnnotationFile::importJson(second, exported);
    if (again.status != AnnotationFile::ImportResult::Status::Imported || again.guid != result.guid)
        fault("an exported file does not import");
    // Skipped records were not stored, so they must not return: a first import of 5 strokes, 2
    // labels and 3 skipped has to come back as 5, 2 and 0. Counts are compared, not the contents
    // of the records.
    if (again.strokes != result.strokes || again.labels != result.labels || again.skipped != 0)
        fault("an exported file imports other records");
    return 0;
}
