#pragma once
// One section of an open issue: its pages in page order, its spreads and its
// table-of-contents entries. Events on the section: "currentSpreadIndexChange"
// and then a property-change notice "currentSpreadIndex" when the strip moves
// to another spread; "currentPageChange" when currentPage is written.
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <memory>
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/TableOfContentsEntry.h"

class AssetModel;
class PageFileLookAhead;
class Publication;

class Section : public QObject, public std::enable_shared_from_this<Section> {
    Q_OBJECT
public:
    static inline const QString CURRENT_SPREAD_INDEX_CHANGE = QStringLiteral("currentSpreadIndexChange");
    static inline const QString CURRENT_PAGE_CHANGE = QStringLiteral("currentPageChange");

    // What the pages of a section are built from: the issue's source pages
    // by id and its assets by id, both read before the sections, and the
    // issue folder that every file is resolved in.
    struct Sources {
        const QHash<QString, QDomElement>* sourcePages = nullptr;
        const QHash<QString, std::shared_ptr<AssetModel>>* assets = nullptr;
        int totalPages = 0;
        bool hasCovers = false;
        QString issueFolder;
        // The pages' files looked at while the manifest was parsed (may be null).
        const PageFileLookAhead* pageFiles = nullptr;
    };

    // Builds the section (pages, table of contents, spread attributes) from
    // its manifest element. A page whose SourcePageRef names no source page
    // is kept as a blank page (no files) and logged. Call build() once the
    // section is held by a shared pointer. `pub` is only kept (the pages
    // name their issue by it), so a section may be built on a worker thread.
    Section(std::weak_ptr<Publication> pub);
    void build(const QDomElement& element, const Sources& sources);

    QString name;
    QString id;
    QString publicationId;
    std::weak_ptr<Publication> pub;
    QList<PageModelPtr> pages;
    QList<PageSpreadModelPtr> pageSpreads;
    QList<TableOfContentsEntry> tableOfContents;
    QString url;
    QString firstPageSide;
    bool fullSpreadOnFirstPage = false;
    bool showLastPageInFirstSpread = false;
    int positionOfFirstPage = 0;
    bool isOddPageSection = false;

    double currentSpreadIndex() const { return m_currentSpreadIndex; }
    void setCurrentSpreadIndex(double index);

    PageModelPtr currentPage() const { return m_currentPage; }
    void setCurrentPage(const PageModelPtr& page);
    PageModelPtr nextPage, previousPage;
    PageSpreadModelPtr currentSpread, nextSpread, previousSpread;

    // The pageInPub of the first page numbered pageNumber in this section, else 0.
    int currentPageInPub(int pageNumber) const;
    // The page numbered pageInSection, or null.
    PageModelPtr page(int pageInSection) const;
    // Index of the first spread holding the page (left side tested first), or -1.
    int spreadIndexOf(const PageModelPtr& page) const;
    int spreadIndexOfPageNumber(int pageInSection) const;

    // The spreads of a section by its rules (left page first, then right page).
    static QList<PageSpreadModelPtr> buildSpreads(const QList<PageModelPtr>& pages,
                                                  bool fullSpreadOnFirstPage, bool showLastPageInFirstSpread);
    void buildPageLayouts();

private:
    PageModelPtr buildPage(const QDomElement& sourcePage, const QDomElement& page, const Sources& sources);
    void buildTableOfContents(const QDomElement& element);

    double m_currentSpreadIndex;
    PageModelPtr m_currentPage;
};

using SectionPtr = std::shared_ptr<Section>;
