/*
 * Looks texts up in one bundle of the shared ResourceManager. The first lookup loads the files of
 * both locales, and until setLocaleChain() has been called each lookup puts the en_US chain in
 * place first.
 */
#include "readerlibrary/utils/RM.h"
#include "platform/core/Log.h"
#include "platform/ui/ResourceManager.h"
#include "platform/core/Runtime.h"
#include <QDir>

namespace {
bool g_loaded = false;
bool g_chainSet = false;

void ensureLoaded() {
    if (g_loaded) return;
    // Set before the load and whatever its outcome, so missing files are not tried again at every
    // lookup.
    g_loaded = true;
    RM::loadCompiledBundles();
}
}  // namespace

QString RM::s(const QString& key) {
    ensureLoaded();
    if (!g_chainSet) ResourceManager::instance().setLocaleChain({EN_US});
    return ResourceManager::instance().getString(BUNDLE, key);
}

QStringList RM::localeChain() {
    QStringList chain = ResourceManager::instance().localeChain();
    return chain.isEmpty() ? QStringList{EN_US} : chain;
}

void RM::setLocaleChain(const QStringList& chain) {
    g_chainSet = true;
    ResourceManager::instance().setLocaleChain(chain);
}

QString RM::locale() { return localeChain().value(0, EN_US); }

QString RM::localeForLanguages(const QStringList& languages) {
    // Just the first language counts: "de-AT" becomes "DE-AT" and gives de_DE, while an empty list
    // yields an empty text and so en_US.
    return languages.value(0).toUpper().contains(QStringLiteral("DE")) ? DE_DE : EN_US;
}

bool RM::loadCompiledBundles(const QString& folder) {
    g_loaded = true;
    const QString dir = folder.isEmpty() ? Runtime::applicationDirectory() + QStringLiteral("/assets/LocalizedStrings")
                                         : folder;
    bool all = true;
    // One locale's missing file does not keep the other from loading.
    for (const QString& loc : {EN_US, DE_DE}) {
        auto& rm = ResourceManager::instance();
        const QString path = QDir(dir).filePath(loc + QStringLiteral("/LocalizedStrings.properties"));
        if (!rm.loadPropertiesFile(loc, BUNDLE, path)) {
            Log::warn(QStringLiteral("RM"), QStringLiteral("No compiled strings for %1 at %2").arg(loc, path));
            all = false;
        }
    }
    ResourceManager::instance().update();
    return all;
}

void RM::resetForTests() {
    ResourceManager::instance().clear();
    g_loaded = false;
    g_chainSet = false;
}
