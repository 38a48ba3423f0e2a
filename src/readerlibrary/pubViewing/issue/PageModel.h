#pragma once
// One page of an open issue: the fields of its `Page` element and of the
// `SourcePage` it names, and the files derived from them. Every file path
// is resolved inside the issue folder; a name that would leave it gives ""
// (the file counts as missing).
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>

class MarkupModel;
class Publication;
class Section;
class QDomElement;

class PageModel {
public:
    std::weak_ptr<Publication> pub;  // the open issue the page belongs to
    std::weak_ptr<Section> section;  // the section holding it

    QString id;
    QString sourcePageRef;
    QString displayName;
    QString componentPath;
    int pageInPub = 0;      // its number in the whole issue
    int pageInSection = 0;  // its number within its section, from 1
    QList<std::shared_ptr<MarkupModel>> markups;

    QString name;  // the page folder's name
    bool hasSourcePage = true;  // false: its SourcePageRef named no source page (a blank page)
    bool isUsingPageText = false;
    QString pageTextFileName;
    double jpgWidth = 0;  // page size in page-image pixels (NaN when not a number)
    double jpgHeight = 0;
    QString jpgFileName;
    QString swfFilename;
    QString thumbnailFilename;
    double thumbnailWidth = 0;
    double thumbnailHeight = 0;
    QString pageNumber;
    QString pdfFilename;

    // Derived files ("" when missing from the manifest or outside the issue
    // folder), filled by resolveFiles().
    QString folder;
    QString swfFile;
    QString swfUrl;
    QString previewFile;
    QString previewUrl;
    QString thumbnailFile;
    QString thumbnailUrl;
    QString pageTextFile;

    // Works out the derived files from the names above, in the issue folder.
    void resolveFiles(const QString& issueFolder);
    // The page's movie is on the disk without its raster preview (looks at the disk).
    bool previewMissing() const;

    // The page's size for layout: jpgWidth x jpgHeight when both are usable
    // numbers (finite, above 0, at most 100000), else a portrait stand-in of
    // 1000 x 1300, so that no layout ever divides by zero or gets NaN.
    QSizeF layoutSize() const;
    bool hasUsableSize() const;

    // True when the annotation store holds text or drawing data for this page.
    bool hasAnnotations() const;

    // The display name of a page without `displayName`, by the cover rule.
    static QString coverName(int pageInPub, int totalPages, bool hasCovers);
    // A file's "file:" URL with "%24" turned back into "$".
    static QString fileUrl(const QString& path);
};

using PageModelPtr = std::shared_ptr<PageModel>;

// Two pages side by side; either side may be empty, never both.
class PageSpreadModel {
public:
    PageSpreadModel(PageModelPtr l, PageModelPtr r) : left(std::move(l)), right(std::move(r)) {}
    PageModelPtr left;
    PageModelPtr right;
    // The left page, else the right one.
    PageModelPtr firstPage() const { return left ? left : right; }
};

using PageSpreadModelPtr = std::shared_ptr<PageSpreadModel>;
