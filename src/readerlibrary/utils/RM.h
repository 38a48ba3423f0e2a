#pragma once
// The reader's localized texts: the bundle "LocalizedStrings" of the chosen
// locale ("en_US" or "de_DE"). The compiled texts are the files
// "assets/LocalizedStrings/<locale>/LocalizedStrings.properties" beside the
// executable, read at the first lookup; overrides are written into the same
// bundle at run time (AppPropsLocalization::updateWithCustomStrings).
//
//   QString t = RM::s("button.confirm");   // null QString when the key is missing
//   QString m = RM::s("appirater.message").replace("%@", name);  // callers fill "%@"
#include <QString>
#include <QStringList>

class RM {
public:
    RM() = delete;
    static inline const QString BUNDLE = QStringLiteral("LocalizedStrings");
    static inline const QString EN_US = QStringLiteral("en_US");
    static inline const QString DE_DE = QStringLiteral("de_DE");

    // The text of key for the locale chain; a null QString when missing.
    static QString s(const QString& key);

    // The locale chain (one locale, chosen at start-up). Until it is set, "en_US".
    static QStringList localeChain();
    static void setLocaleChain(const QStringList& chain);
    // The first locale of the chain.
    static QString locale();
    // "de_DE" when the first language, upper-cased, contains "DE", else "en_US".
    static QString localeForLanguages(const QStringList& languages);

    // Reads the compiled bundles of both locales from a "LocalizedStrings"
    // folder (default: the one in the assets beside the executable). Returns
    // false when a locale's file is missing.
    static bool loadCompiledBundles(const QString& folder = {});
    // Forgets every text and the chain; the next lookup reads the files again (tests).
    static void resetForTests();
};
