/*
 * Fills an entry from a loosely typed map, leaving the default in place wherever a key is absent
 * or its value does not fit. The helpers differ in how strict they are about types.
 */
#include "readerlibrary/pubViewing/issue/TableOfContentsEntry.h"
#include "readerlibrary/events/PageAddress.h"

namespace {
// Takes real Booleans only: the text "true" or the number 1 leaves the field unchanged.
void take(const QVariantMap& m, const char* key, bool& field) {
    const auto it = m.find(QLatin1String(key));
    if (it != m.end() && it->typeId() == QMetaType::Bool) field = it->toBool();
}
// Takes whatever converts to text, so the number 5 becomes "5".
void take(const QVariantMap& m, const char* key, QString& field) {
    const auto it = m.find(QLatin1String(key));
    if (it != m.end() && it->canConvert<QString>()) field = it->toString();
}
template <typename N>
void takeNumber(const QVariantMap& m, const char* key, N& field) {
    const auto it = m.find(QLatin1String(key));
    if (it == m.end()) return;
    bool ok = false;
    const double v = it->toDouble(&ok);
    if (ok) field = N(v);
}
}  // namespace

TableOfContentsEntry::TableOfContentsEntry(const QVariantMap& init) {
    take(init, "isSection", isSection);
    take(init, "isShowingThumbnail", isShowingThumbnail);
    take(init, "isShowingTitle", isShowingTitle);
    take(init, "name", name);
    take(init, "description", description);
    take(init, "thumbnailUrl", thumbnailUrl);
    take(init, "sectionName", sectionName);
    takeNumber(init, "thumbnailWidth", thumbnailWidth);
    takeNumber(init, "thumbnailHeight", thumbnailHeight);
    takeNumber(init, "pageInSection", pageInSection);
    const auto c = init.find(QStringLiteral("color"));
    if (c != init.end()) {
        bool ok = false;
        const qlonglong v = c->toLongLong(&ok);
        // Values outside 0 to 0xFFFFFF are ignored rather than clamped, so the default 0 stays.
        if (ok && v >= 0 && v <= 0xFFFFFF) color = quint32(v);
    }
}

QString TableOfContentsEntry::pageAddress() const { return PageAddress::make(sectionName, pageInSection); }
