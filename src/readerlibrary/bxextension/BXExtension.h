#pragma once
#include <QString>

class ContentProviderResolver;
class CustomTracking;

// Hands out the bridge wrappers by context name. The resolver and the
// tracker it stores are shared by every facade object.
class BXExtension {
public:
    // "Export" makes sure the Export context exists; "Import" stores the
    // resolver (throws where unsupported); "Tracking" stores the tracker.
    explicit BXExtension(const QString& contextName);
    ContentProviderResolver* cprInstance() const;
    CustomTracking* trackerInstance() const;
    static void resetForTests();
};
