/*
 * Keeps annotations as nested maps (guid, section, page) under one key of a LocalStore. The maps
 * are values, not references, so each change copies the tree out, alters one branch and puts the
 * whole tree back. Stroke and label edits read through pageEntry, which repairs missing structure,
 * and end in setPageEntry. Writing to disk is a separate step: the caller runs flush after its
 * edits.
 */
#include "readerlibrary/annExport/AnnotationStore.h"
#include "platform/core/LocalStore.h"

namespace {
// Anything but a map counts as null, so a cleared page and a value of the wrong type are handled
// alike.
bool isNullEntry(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.typeId() != QMetaType::QVariantMap;
}
}  // namespace

QVariantMap AnnotationStore::pageEntry(const AnnotationPageKey& key) {
    if (!m_so) return {};
    const QVariantMap all = m_so->value(KEY).toMap();
    const QVariant stored = all.value(key.guid).toMap().value(key.section).toMap().value(key.page);
    QVariantMap entry = isNullEntry(stored) ? QVariantMap() : stored.toMap();
    // Tracks whether anything had to be created, so that reading a complete page does not set the
    // store's value again.
    bool changed = isNullEntry(stored) || !m_so->contains(KEY);
    for (const QString& array : {DRAWING_DATA, TEXT_DATA}) {
        // Tests the type, not mere presence: a value that is no list is replaced by an empty one.
        if (entry.value(array).typeId() != QMetaType::QVariantList) {
            entry.insert(array, QVariantList());
            changed = true;
        }
    }
    if (changed) setPageEntry(key, entry);
    return entry;
}

void AnnotationStore::setPageEntry(const AnnotationPageKey& key, const QVariant& entry) {
    if (!m_so) return;
    QVariantMap all = m_so->value(KEY).toMap();
    QVariantMap issue = all.value(key.guid).toMap();
    QVariantMap section = issue.value(key.section).toMap();
    // Put back from the innermost level outwards; each map is a copy, so skipping a level would
    // lose the change.
    section.insert(key.page, entry);
    issue.insert(key.section, section);
    all.insert(key.guid, issue);
    m_so->setValue(KEY, all);
}

void AnnotationStore::appendStroke(const AnnotationPageKey& key, const QVariantList& record) {
    QVariantMap entry = pageEntry(key);
    QVariantList strokes = entry.value(DRAWING_DATA).toList();
    // The QVariant wrapper adds the record as one element; a bare list would be joined on, item by
    // item.
    strokes.append(QVariant(record));
    entry.insert(DRAWING_DATA, strokes);
    setPageEntry(key, entry);
}

QList<StrokeRecord> AnnotationStore::strokeRecords(const AnnotationPageKey& key) {
    QList<StrokeRecord> out;
    for (const QVariant& stored : strokes(key))
        if (std::optional<StrokeRecord> stroke = StrokeRecord::fromVariant(stored)) out.append(*stroke);
    return out;
}

void AnnotationStore::setLabels(const AnnotationPageKey& key, const QVariantList& labels) {
    QVariantMap entry = pageEntry(key);
    entry.insert(TEXT_DATA, labels);
    setPageEntry(key, entry);
}

// The page key stays with an invalid value; the next pageEntry call turns it into an entry with
// two empty lists.
void AnnotationStore::setPageNull(const AnnotationPageKey& key) { setPageEntry(key, QVariant()); }

bool AnnotationStore::hasPage(const AnnotationPageKey& key) const {
    if (!m_so) return false;
    const QVariant stored =
        m_so->value(KEY).toMap().value(key.guid).toMap().value(key.section).toMap().value(key.page);
    if (isNullEntry(stored)) return false;
    const QVariantMap m = stored.toMap();
    return m.contains(DRAWING_DATA) || m.contains(TEXT_DATA);
}

QVariant AnnotationStore::issue(const QString& guid) const {
    if (!m_so) return {};
    return m_so->value(KEY).toMap().value(guid);
}

bool AnnotationStore::hasAnyData() const { return m_so && m_so->contains(KEY); }

void AnnotationStore::replaceIssue(const QString& guid, const QVariantMap& sections) {
    if (!m_so) return;
    QVariantMap all = m_so->value(KEY).toMap();
    all.insert(guid, sections);
    m_so->setValue(KEY, all);
}

bool AnnotationStore::flush() { return m_so && m_so->flush(); }
