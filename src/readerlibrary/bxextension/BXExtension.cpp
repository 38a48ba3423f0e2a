/*
 * Choosing a context name in the constructor fetches a shared wrapper into file-level pointers,
 * which any facade object can then read. Until an object was built with "Import" or "Tracking",
 * the matching getter returns null.
 */
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/annExport/AnnExport.h"
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"
#include "readerlibrary/customTracking/CustomTracking.h"

namespace {
ContentProviderResolver* g_resolver = nullptr;
CustomTracking* g_tracker = nullptr;
}  // namespace

// A name that matches none of the three leaves both stored pointers as they were.
BXExtension::BXExtension(const QString& contextName) {
    if (contextName == QLatin1String("Export")) {
        AnnExport exporter;  // opens the shared context; nothing is kept
    } else if (contextName == QLatin1String("Import")) {
        g_resolver = ContentProviderResolver::instance();
    } else if (contextName == QLatin1String("Tracking")) {
        g_tracker = CustomTracking::instance();
    }
}

ContentProviderResolver* BXExtension::cprInstance() const { return g_resolver; }
CustomTracking* BXExtension::trackerInstance() const { return g_tracker; }

void BXExtension::resetForTests() {
    g_resolver = nullptr;
    g_tracker = nullptr;
}
