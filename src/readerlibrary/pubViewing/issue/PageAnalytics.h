#pragma once
// Where a page lies, as the usage events name it: the issue (identifier,
// name, version), the section and the page numbers. Empty for no page.
#include "readerlibrary/analytics/AnalyticsEvent.h"

class PageModel;

AnalyticsPage analyticsPageOf(const PageModel* page);
