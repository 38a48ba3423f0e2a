/*
 * Keeps one table of style rules for the whole process and tells listeners the name of a rule that
 * was written. Lookups try the named rule, then the global one, then the caller's fallback.
 * Clearing the table announces nothing.
 */
#include "platform/ui/StyleManager.h"
#include <QHash>

namespace {
QHash<QString, QVariantMap>& rules() {
    static QHash<QString, QVariantMap> r;
    return r;
}
const QString kGlobal = QStringLiteral("global");
}  // namespace

Signal<const QString&>& StyleManager::changed() {
    static Signal<const QString&> s;
    return s;
}

void StyleManager::setStyle(const QString& styleName, const QString& property, const QVariant& value) {
    auto& rule = rules()[styleName];
    // value() gives an invalid QVariant for a missing property, so contains() is needed to tell
    // that from a stored invalid value.
    if (rule.value(property) == value && rule.contains(property)) return;
    rule.insert(property, value);
    changed().dispatch(styleName);
}

void StyleManager::setRule(const QString& styleName, const QVariantMap& properties) {
    rules().insert(styleName, properties);
    // Unlike setStyle(), this announces the rule even when nothing in it differs.
    changed().dispatch(styleName);
}

QVariantMap StyleManager::rule(const QString& styleName) { return rules().value(styleName); }
bool StyleManager::hasRule(const QString& styleName) { return rules().contains(styleName); }

QVariant StyleManager::style(const QString& styleName, const QString& property, const QVariant& fallback) {
    auto it = rules().constFind(styleName);
    if (it != rules().constEnd() && it->contains(property)) return it->value(property);
    auto g = rules().constFind(kGlobal);
    if (g != rules().constEnd() && g->contains(property)) return g->value(property);
    return fallback;
}

void StyleManager::clear() { rules().clear(); }
