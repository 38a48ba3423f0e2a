#pragma once
// Named style rules registered at run time: a rule is a map of style
// properties under a style name ("global", "TabBar", ".title" ...). Controls
// read the properties when they build or restyle themselves and may follow
// `changed`, which names the rule that changed.
//
//   StyleManager::setStyle("global", "fontSize", 18);
//   int size = StyleManager::style("global", "fontSize", 14).toInt();
#include "platform/core/Signal.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>

class StyleManager {
public:
    static void setStyle(const QString& styleName, const QString& property, const QVariant& value);
    // Replaces the whole rule.
    static void setRule(const QString& styleName, const QVariantMap& properties);
    static QVariantMap rule(const QString& styleName);
    static bool hasRule(const QString& styleName);
    // The property of a rule; when the rule lacks it, the "global" rule's;
    // else the fallback.
    static QVariant style(const QString& styleName, const QString& property, const QVariant& fallback = {});
    static void clear();

    static Signal<const QString&>& changed();
};
