#pragma once
// Resource bundles: per locale, named bundles of key-to-text pairs. Lookups
// go through the locale chain (first locale first). Texts can be written at
// run time into a locale's bundle; update() then tells every bound text to
// read itself again (`changed`).
//
//   auto& rm = ResourceManager::instance();
//   rm.setLocaleChain({"de_DE"});
//   rm.loadPropertiesFile("de_DE", "LocalizedStrings", path);
//   QString t = rm.getString("LocalizedStrings", "button.confirm");  // null when missing
#include "platform/core/Signal.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class ResourceManager {
public:
    static ResourceManager& instance();

    QStringList localeChain() const { return m_chain; }
    void setLocaleChain(const QStringList& chain);

    // The text of key in the first locale of the chain whose bundle holds it;
    // a null QString when none does.
    QString getString(const QString& bundle, const QString& key) const;

    bool hasBundle(const QString& locale, const QString& bundle) const;
    // Creates an empty bundle when missing.
    void addBundle(const QString& locale, const QString& bundle);
    // Writes one text (the bundle is created when missing).
    void setString(const QString& locale, const QString& bundle, const QString& key, const QString& text);

    // Reads a properties file into a bundle: "key=value" lines; blank lines
    // and lines starting with '#' or '!' are skipped; the value is the rest of
    // the line after the first '=' (or ':'), trimmed; "\n", "\t", "\\" and
    // "\uXXXX" escapes are decoded. Returns false when the file cannot be read.
    bool loadPropertiesFile(const QString& locale, const QString& bundle, const QString& path);
    static QHash<QString, QString> parseProperties(const QString& text);

    // Announces that texts changed; bound texts read themselves again.
    void update() { changed.dispatch(); }
    // A bound text: apply runs now and after every update() with the text of
    // key (null when missing), until target is destroyed.
    //   rm.bindText(label, "LocalizedStrings", "general.help",
    //               [label](const QString& t) { label->setText(t); });
    void bindText(QObject* target, const QString& bundle, const QString& key,
                  std::function<void(const QString&)> apply);
    Signal<> changed;

    // Drops every bundle and the chain (tests).
    void clear();

private:
    ResourceManager() = default;
    QStringList m_chain;
    QHash<QString, QHash<QString, QHash<QString, QString>>> m_bundles;  // locale -> bundle -> key -> text
};
