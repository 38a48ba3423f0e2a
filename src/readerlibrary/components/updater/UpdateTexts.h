#pragma once
// The localized texts of the update popups, with English where a bundle
// lacks the key.
#include <QString>
#include "readerlibrary/utils/RM.h"

inline QString updateText(const QString& key, const QString& english) {
    const QString t = RM::s(key);
    return t.isEmpty() ? english : t;
}
