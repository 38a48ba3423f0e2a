/*
 * Copies a page's place into the record the usage events carry, following the page's weak links to
 * its issue and section; when either link is gone its fields keep their defaults, while the page
 * numbers are still copied.
 */
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/models/PublicationModel.h"

AnalyticsPage analyticsPageOf(const PageModel* page) {
    AnalyticsPage a;
    if (!page) return a;
    auto pub = page->pub.lock();
    auto section = page->section.lock();
    if (pub && pub->pubmodel()) {
        a.pubguid = pub->pubmodel()->guid();
        a.issueName = pub->name();
        a.currentVersion = pub->currentVersion;
    }
    if (section) a.sectionName = section->name;
    a.pageInSection = page->pageInSection;
    a.pageInPub = page->pageInPub;
    return a;
}
