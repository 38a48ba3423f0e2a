/*
 * Turns the file names of a page into paths and URLs inside the issue folder, and answers
 * questions about its size, cover name and annotations. resolveFiles() has to run before
 * previewMissing(), which tests the paths it leaves behind. The issue and section are held weakly,
 * so hasAnnotations() answers false once either is gone.
 */
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include "platform/core/LocalStore.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/PublicationModel.h"

namespace {
constexpr double MAX_PAGE_SIDE = 100000;
bool usable(double v) { return std::isfinite(v) && v > 0 && v <= MAX_PAGE_SIDE; }
}  // namespace

void PageModel::resolveFiles(const QString& issueFolder) {
    folder = IssuePaths::resolveInside(issueFolder, name);
    if (!folder.isEmpty()) {
        swfFile = IssuePaths::resolveInside(folder, swfFilename);
        // A thumbnail may name a file of another page folder of the issue.
        thumbnailFile = IssuePaths::resolveBelow(issueFolder, folder, thumbnailFilename);
        // The text file lies in a bundle named after the page: for page "A1" and "t.xml" the path
        // is A1/A1.bundle/t.xml.
        if (!pageTextFileName.isEmpty())
            pageTextFile = IssuePaths::resolveInside(folder + QLatin1Char('/') + name + QStringLiteral(".bundle"),
                                                     pageTextFileName);
    }
    // The preview's name comes from the resolved movie path and is already absolute, so it is
    // checked with keepInside() and not joined to a folder again.
    if (!swfFile.isEmpty())
        previewFile = IssuePaths::keepInside(issueFolder, IssueFileNames::previewFileName(swfFile));
    swfUrl = fileUrl(swfFile);
    previewUrl = fileUrl(previewFile);
    thumbnailUrl = fileUrl(thumbnailFile);
}

bool PageModel::hasUsableSize() const { return usable(jpgWidth) && usable(jpgHeight); }

QSizeF PageModel::layoutSize() const {
    if (hasUsableSize()) return {jpgWidth, jpgHeight};
    return {1000, 1300};
}

// The back covers are tested first, so a two-page issue has an inside back and a back cover but no
// front. With 10 pages, 1 and 2 are the front covers, 3 to 8 are numbered "1" to "6", and 9 and 10
// are the back covers.
QString PageModel::coverName(int n, int total, bool hasCovers) {
    if (!hasCovers) return QString::number(n);
    if (n == total) return QStringLiteral("Back Cover");
    if (n == total - 1) return QStringLiteral("Inside Back Cover");
    if (n == 1) return QStringLiteral("Front Cover");
    if (n == 2) return QStringLiteral("Inside Front Cover");
    return QString::number(n - 2);
}

QString PageModel::fileUrl(const QString& path) {
    if (path.isEmpty()) return {};
    return QUrl::fromLocalFile(path)
        .toString(QUrl::FullyEncoded)
        .replace(QStringLiteral("%24"), QStringLiteral("$"));
}

bool PageModel::hasAnnotations() const {
    auto p = pub.lock();
    auto s = section.lock();
    if (!p || !s || !p->pubmodel()) return false;
    // The stored data is nested maps, keyed by issue identifier, then section name, then the
    // page's number in the section as text.
    const QVariantMap all =
        LocalStore::named(QStringLiteral("rzstore"))->value(QStringLiteral("annotationData")).toMap();
    const QVariant byIssue = all.value(p->pubmodel()->guid());
    if (!byIssue.isValid()) return false;
    const QVariant bySection = byIssue.toMap().value(s->name);
    if (!bySection.isValid()) return false;
    const QVariant entry = bySection.toMap().value(QString::number(pageInSection));
    if (!entry.isValid()) return false;
    const QVariantMap m = entry.toMap();
    return m.contains(QStringLiteral("textData")) || m.contains(QStringLiteral("drawingData"));
}

bool PageModel::previewMissing() const {
    return !swfFile.isEmpty() && QFileInfo::exists(swfFile) && !previewFile.isEmpty() &&
           !QFileInfo::exists(previewFile);
}
