/*
 * Turns one manifest section into pages, table-of-contents entries and spreads, then tracks the
 * current page and spread. build() must run first: it makes the pages, resolves their files, sorts
 * them by pageInSection and only then copies page data into the entries and url.
 * buildPageLayouts() pairs the sorted pages into pageSpreads, which setCurrentPage() searches for
 * the current spread and its neighbours. A page change passes through setCurrentSpreadIndex(), so
 * the index events go out before the page event. Lookups scan from the front, so among duplicates
 * the first match wins.
 */
#include "readerlibrary/pubViewing/issue/Section.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "platform/core/Bindable.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageFileLookAhead.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/utils/ParallelRanges.h"

namespace {
const QString TAG = QStringLiteral("Section");

QString childText(const QDomElement& e, const QString& name) { return e.firstChildElement(name).text(); }

// A number field: 0 when missing; NaN or 0 (integers) when not a number.
double realOf(const QString& text) {
    // Tested before trimming, so a text of blanks gives NaN, not 0.
    if (text.isEmpty()) return 0;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}
int intOf(const QString& text) {
    bool ok = false;
    // toInt takes whole numbers only, so "12.5" gives 0, not 12.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Resolves the files of the pages in the issue folder, taking those already
// looked at while the manifest was parsed. Each file costs a few looks at
// the disk, so a long section is shared out over a few threads, each with
// its own pages.
void resolveFiles(const QList<PageModelPtr>& pages, const QString& issueFolder,
                  const PageFileLookAhead* known) {
    parallelRanges(int(pages.size()), 100, [&](int from, int to) {
        IssuePaths::FolderCache folders;
        // With known null, or when fill() returns false, the page looks up its own files.
        for (int i = from; i < to; ++i)
            if (!known || !known->fill(*pages[i])) pages[i]->resolveFiles(issueFolder);
    });
}
}  // namespace

// NaN means that no spread has been chosen yet. As NaN differs from 0, a first
// setCurrentSpreadIndex(0) still counts as a change and is announced.
Section::Section(std::weak_ptr<Publication> p)
    : pub(std::move(p)), m_currentSpreadIndex(std::numeric_limits<double>::quiet_NaN()) {}

void Section::build(const QDomElement& element, const Sources& sources) {
    // Read first, because the warning below and the table-of-contents entries use the name.
    name = childText(element, QStringLiteral("name"));
    const QDomElement pagesElement = element.firstChildElement(QStringLiteral("Pages"));
    for (QDomElement page = pagesElement.firstChildElement(QStringLiteral("Page")); !page.isNull();
         page = page.nextSiblingElement(QStringLiteral("Page"))) {
        const QString ref = childText(page, QStringLiteral("SourcePageRef"));
        // A page whose source page is missing keeps its place as a blank page
        // (no files), so that the later pages and spreads do not shift.
        const bool known = sources.sourcePages && sources.sourcePages->contains(ref);
        if (!known)
            Log::warn(TAG, QStringLiteral("page %1 of section %2 names no source page (%3); shown blank")
                               .arg(page.attribute(QStringLiteral("id")), name, ref));
        // A null element answers child and attribute queries with empty text, so a blank page gets
        // empty file names and sizes of 0 without special handling in buildPage().
        pages.append(buildPage(known ? sources.sourcePages->value(ref) : QDomElement(), page, sources));
        pages.last()->hasSourcePage = known;
    }
    // The entries and url copy thumbnail fields by value further down, so whatever resolving sets
    // on the pages must be settled before them.
    resolveFiles(pages, sources.issueFolder, sources.pageFiles);
    // Stable, so pages sharing a number keep their manifest order: 3, 1a, 2, 1b becomes 1a, 1b, 2,
    // 3. A missing or unreadable number was read as 0 and sorts before page 1.
    std::stable_sort(pages.begin(), pages.end(), [](const PageModelPtr& a, const PageModelPtr& b) {
        return a->pageInSection < b->pageInSection;
    });
    buildTableOfContents(element);
    // After the sort, this is the page with the lowest pageInSection, not the first one in the
    // manifest.
    url = pages.isEmpty() ? QString() : pages.first()->thumbnailFilename;
    positionOfFirstPage = intOf(element.attribute(QStringLiteral("positionOfFirstPage")));
    showLastPageInFirstSpread =
        element.attribute(QStringLiteral("showLastPageInFirstSpread")) == QLatin1String("true");
    firstPageSide = element.attribute(QStringLiteral("FirstPageSide"));
    // When this is true, buildSpreads() does not look at showLastPageInFirstSpread.
    fullSpreadOnFirstPage = firstPageSide == QLatin1String("LEFT");
    id = childText(element, QStringLiteral("id"));
    publicationId = id;
    // Blank pages count too, since they were appended like the others.
    isOddPageSection = pages.size() % 2 == 1;
}

// Joins two elements: `page` gives the place in this section and the markups, `source` the files,
// sizes and page text. Several pages may name the same source, so nothing here changes it.
PageModelPtr Section::buildPage(const QDomElement& source, const QDomElement& page, const Sources& sources) {
    auto m = std::make_shared<PageModel>();
    m->id = page.attribute(QStringLiteral("id"));
    m->pub = pub;
    // Empty unless a shared pointer already owns the section, which is why this work is done in
    // build() and not in the constructor.
    m->section = weak_from_this();
    m->sourcePageRef = childText(page, QStringLiteral("SourcePageRef"));
    m->pageInPub = intOf(page.attribute(QStringLiteral("PageInPub")));
    // An attribute that is present wins even when its text is empty. Otherwise the name is derived
    // from pageInPub, which must therefore be read before this step.
    if (page.hasAttribute(QStringLiteral("displayName")))
        m->displayName = page.attribute(QStringLiteral("displayName"));
    else
        m->displayName = PageModel::coverName(m->pageInPub, sources.totalPages, sources.hasCovers);
    m->pageInSection = intOf(page.attribute(QStringLiteral("PageInSection")));
    m->name = childText(source, QStringLiteral("name"));
    m->isUsingPageText = childText(source, QStringLiteral("IsUsingPageText"))
                             .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    m->pageTextFileName = childText(source, QStringLiteral("PageTextFileName"));
    const QDomElement jpg = source.firstChildElement(QStringLiteral("jpg"));
    m->jpgWidth = realOf(jpg.attribute(QStringLiteral("width")));
    m->jpgHeight = realOf(jpg.attribute(QStringLiteral("height")));
    m->jpgFileName = jpg.text();
    // The markups after the page's size, which they are clipped to.
    const QDomElement markups = page.firstChildElement(QStringLiteral("Markups"));
    for (QDomElement e = markups.firstChildElement(QStringLiteral("Markup")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Markup"))) {
        auto markup = MarkupModel::fromElement(e, m);
        // A reference that matches no asset leaves a null asset; the markup itself is still kept.
        if (sources.assets) markup->asset = sources.assets->value(markup->assetRef);
        m->markups.append(markup);
    }
    m->swfFilename = childText(source, QStringLiteral("SwfFileName"));
    const QDomElement thumb = source.firstChildElement(QStringLiteral("thumbnail"));
    m->thumbnailFilename = thumb.text();
    m->thumbnailWidth = realOf(thumb.attribute(QStringLiteral("width")));
    m->thumbnailHeight = realOf(thumb.attribute(QStringLiteral("height")));
    m->pageNumber = childText(source, QStringLiteral("PageNumber"));
    m->pdfFilename = childText(source, QStringLiteral("pdf"));

    m->componentPath = page.attribute(QStringLiteral("ComponentPath"));
    return m;
}

void Section::buildTableOfContents(const QDomElement& element) {
    // Declared outside the loop, so a block without a tint of its own takes the colour of the
    // block before it, and 0 when no earlier block set one.
    quint32 color = 0;
    for (QDomElement block = element.firstChildElement(QStringLiteral("TableOfContents")); !block.isNull();
         block = block.nextSiblingElement(QStringLiteral("TableOfContents"))) {
        if (childText(block, QStringLiteral("IsUsingTintColor"))
                .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            const QDomElement tint = block.firstChildElement(QStringLiteral("TintColor"));
            auto part = [&](const char* n) {
                // Keeps each part within one byte, so that it cannot spill into its neighbour: 300
                // becomes 255, -5 becomes 0, and a missing part is 0.
                return quint32(std::clamp(intOf(childText(tint, QLatin1String(n))), 0, 255));
            };
            // Packs the parts as 0xRRGGBB: red 255, green 128, blue 0 gives 16711680 + 32768 + 0 =
            // 0xFF8000.
            color = part("red") * 65536 + part("green") * 256 + part("blue");
        }
        const QDomElement entries = block.firstChildElement(QStringLiteral("Entries"));
        for (QDomElement e = entries.firstChildElement(QStringLiteral("Entry")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("Entry"))) {
            TableOfContentsEntry entry;
            entry.color = color;
            entry.description = childText(e, QStringLiteral("Description"));
            entry.isShowingThumbnail =
                childText(e, QStringLiteral("IsShowingThumbnail")) == QLatin1String("true");
            entry.isShowingTitle = childText(e, QStringLiteral("IsShowingTitle")) == QLatin1String("true");
            entry.name = childText(e, QStringLiteral("Title"));
            const QString pageText = childText(e, QStringLiteral("PageInSection"));
            entry.pageInSection = intOf(pageText);
            entry.sectionName = name;
            // Compares texts rather than numbers, so an entry without a page number, stored as 0,
            // does not pick up the thumbnail of a page numbered 0. The first match ends the
            // search.
            for (const auto& page : pages)
                if (QString::number(page->pageInSection) == pageText) {
                    entry.thumbnailUrl = page->thumbnailUrl;
                    break;
                }
            tableOfContents.append(entry);
        }
    }
}

// Pairs pages in list order, so the list must already be sorted. The flags decide only the first
// spread. For pages 1 to 5, fullSpreadOnFirstPage gives (1,2) (3,4) (5,-),
// showLastPageInFirstSpread gives (5,1) (2,3) (4,5), and neither gives (-,1) (2,3) (4,5).
QList<PageSpreadModelPtr> Section::buildSpreads(const QList<PageModelPtr>& pages, bool fullSpreadOnFirstPage,
                                                bool showLastPageInFirstSpread) {
    QList<PageSpreadModelPtr> spreads;
    const int n = int(pages.size());
    if (n == 0) return spreads;
    int next;
    if (fullSpreadOnFirstPage) {
        spreads.append(std::make_shared<PageSpreadModel>(pages[0], n > 1 ? pages[1] : nullptr));
        next = 2;
    } else if (showLastPageInFirstSpread) {
        // The last page is borrowed for the left side and still appears in its usual place later,
        // so spreadIndexOf() returns 0 for it. With a single page, both sides hold that page.
        spreads.append(std::make_shared<PageSpreadModel>(pages[n - 1], pages[0]));
        next = 1;
    } else {
        spreads.append(std::make_shared<PageSpreadModel>(nullptr, pages[0]));
        next = 1;
    }
    // A page left over at the end gets a null right side, as in (5,-) above.
    for (; next < n; next += 2)
        spreads.append(
            std::make_shared<PageSpreadModel>(pages[next], next + 1 < n ? pages[next + 1] : nullptr));
    return spreads;
}

// Needs the pages from build(). A second call makes new spread objects, while currentSpread and
// its neighbours keep pointing at the old ones until setCurrentPage() is given a different page.
void Section::buildPageLayouts() {
    pageSpreads = buildSpreads(pages, fullSpreadOnFirstPage, showLastPageInFirstSpread);
}

void Section::setCurrentSpreadIndex(double index) {
    const double old = m_currentSpreadIndex;
    // NaN never equals itself, so without the second test setting NaN over NaN would be announced
    // as a change.
    if (old == index || (std::isnan(old) && std::isnan(index))) return;
    // Stored before dispatching, so that listeners which read currentSpreadIndex() get the new
    // value.
    m_currentSpreadIndex = index;
    Event e(CURRENT_SPREAD_INDEX_CHANGE);
    EventDispatcher::dispatch(this, e);
    auto* d = EventDispatcher::find(this);
    // The notice with the old and new values is built only when someone listens for it.
    if (d && d->hasEventListener(PropertyChangeEvent::Type)) {
        PropertyChangeEvent c(QStringLiteral("currentSpreadIndex"), old, index);
        EventDispatcher::dispatch(this, c);
    }
}

void Section::setCurrentPage(const PageModelPtr& page) {
    if (page == m_currentPage) return;
    m_currentPage = page;
    // Without a page there are no neighbours. The spread index keeps its last value, and no event
    // is sent.
    if (!page) {
        nextPage = previousPage = nullptr;
        currentSpread = nextSpread = previousSpread = nullptr;
        return;
    }
    // A page from outside this section gives -1 here, and both neighbours become null.
    const int i = int(pages.indexOf(page));
    nextPage = i >= 0 && i + 1 < pages.size() ? pages[i + 1] : nullptr;
    previousPage = i > 0 ? pages[i - 1] : nullptr;
    const int s = spreadIndexOf(page);
    currentSpread = s >= 0 ? pageSpreads[s] : nullptr;
    // Sends its events at this point, when currentSpread is already new but nextSpread and
    // previousSpread are not. A listener that needs the neighbours should wait for
    // CURRENT_PAGE_CHANGE, which goes out last.
    if (s >= 0) setCurrentSpreadIndex(s);
    nextSpread = s >= 0 && s + 1 < pageSpreads.size() ? pageSpreads[s + 1] : nullptr;
    previousSpread = s > 0 ? pageSpreads[s - 1] : nullptr;
    Event e(CURRENT_PAGE_CHANGE);
    EventDispatcher::dispatch(this, e);
}

int Section::currentPageInPub(int pageNumber) const {
    for (const auto& p : pages)
        if (p->pageInSection == pageNumber) return p->pageInPub;
    return 0;
}

PageModelPtr Section::page(int pageInSection) const {
    for (const auto& p : pages)
        if (p->pageInSection == pageInSection) return p;
    return nullptr;
}

// Compares pointers, so a null page would match the empty side of a spread; setCurrentPage()
// returns before coming here with null.
int Section::spreadIndexOf(const PageModelPtr& page) const {
    for (int i = 0; i < pageSpreads.size(); ++i)
        if (pageSpreads[i]->left == page || pageSpreads[i]->right == page) return i;
    return -1;
}

int Section::spreadIndexOfPageNumber(int pageInSection) const {
    for (int i = 0; i < pageSpreads.size(); ++i) {
        const auto& s = pageSpreads[i];
        // Either side may be null, as in the first or last spread, so each is tested before its
        // number is read.
        if ((s->left && s->left->pageInSection == pageInSection) ||
            (s->right && s->right->pageInSection == pageInSection))
            return i;
    }
    return -1;
}
