/*
 * Stores texts by locale, bundle and key, fills them from properties files or single writes, and
 * looks them up along the locale chain. Bound texts are read once at binding and again whenever
 * changed is dispatched. Changing the chain dispatches it; loading a file or writing a text does
 * not, so callers finish their writes with update().
 */
#include "platform/ui/ResourceManager.h"
#include <QFile>

ResourceManager& ResourceManager::instance() {
    static ResourceManager rm;
    return rm;
}

void ResourceManager::setLocaleChain(const QStringList& chain) {
    if (chain == m_chain) return;
    m_chain = chain;
    update();
}

QString ResourceManager::getString(const QString& bundle, const QString& key) const {
    // The fallback works per key, not per bundle: with the chain de_DE, en_US, a key missing from
    // the German bundle is still found in the English one. An empty text counts as found.
    for (const QString& locale : m_chain) {
        auto l = m_bundles.constFind(locale);
        if (l == m_bundles.constEnd()) continue;
        auto b = l->constFind(bundle);
        if (b == l->constEnd()) continue;
        auto t = b->constFind(key);
        if (t != b->constEnd()) return *t;
    }
    return QString();
}

bool ResourceManager::hasBundle(const QString& locale, const QString& bundle) const {
    auto l = m_bundles.constFind(locale);
    return l != m_bundles.constEnd() && l->contains(bundle);
}

void ResourceManager::addBundle(const QString& locale, const QString& bundle) { m_bundles[locale][bundle]; }

void ResourceManager::setString(const QString& locale, const QString& bundle, const QString& key,
                                const QString& text) {
    m_bundles[locale][bundle].insert(key, text);
}

static QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        QChar n = s[++i];
        if (n == u'n') out += u'\n';
        else if (n == u't') out += u'\t';
        else if (n == u'r') out += u'\r';
        else if (n == u'u' && i + 4 < s.size()) {
            bool ok = false;
            ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 4;
            } else {
                out += n;
            }
        } else {
            out += n;
        }
    }
    return out;
}

QHash<QString, QString> ResourceManager::parseProperties(const QString& text) {
    QHash<QString, QString> pairs;
    const auto lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'!')) continue;
        qsizetype sep = -1;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Steps over the escaped character, so a\=b=c splits at the second = into key a=b and
            // value c.
            if (line[i] == u'\\') { ++i; continue; }
            if (line[i] == u'=' || line[i] == u':') { sep = i; break; }
        }
        if (sep < 0) continue;
        // Trimming comes before unescaping, so a tab written as \t at either end of a value
        // survives.
        pairs.insert(unescape(line.left(sep).trimmed()), unescape(line.mid(sep + 1).trimmed()));
    }
    return pairs;
}

bool ResourceManager::loadPropertiesFile(const QString& locale, const QString& bundle, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const auto pairs = parseProperties(QString::fromUtf8(f.readAll()));
    // Merges into the bundle: keys in the file overwrite, other keys stay.
    auto& b = m_bundles[locale][bundle];
    for (auto it = pairs.begin(); it != pairs.end(); ++it) b.insert(it.key(), it.value());
    return true;
}

void ResourceManager::bindText(QObject* target, const QString& bundle, const QString& key,
                               std::function<void(const QString&)> apply) {
    if (!target || !apply) return;
    apply(getString(bundle, key));
    changed.add([this, bundle, key, apply] { apply(getString(bundle, key)); }, target);
}

void ResourceManager::clear() {
    m_bundles.clear();
    m_chain.clear();
}
