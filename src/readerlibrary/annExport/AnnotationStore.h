#pragma once
// The stored annotations: the key "annotationData" of the local store
// "rzstore", by issue guid, section name and page number within the section
// (decimal text). A page entry is {"drawingData": [strokes], "textData":
// [labels]}, or null after the page was cleared.
//
// Stroke record: [[width, rgb, tool], [x, y] press point, [x, y] moves...],
// in page-image pixels (numbers, or decimal texts after an import). Three
// elements is a dot when both points are equal. Label record: {uid, text,
// x, y (fractions of the layer's size), fontSize (page-image pixels),
// isSymbol, color, fontFamily}.
//
//   AnnotationStore store(LocalStore::named("rzstore"));
//   const AnnotationPageKey key{guid, "News", "3"};
//   QVariantList strokes = store.strokes(key);   // creates the entry when missing
//   store.appendStroke(key, record);
//   store.flush();
#include <QList>
#include <QString>
#include <QVariant>
#include "readerlibrary/annExport/StrokeRecord.h"

class LocalStore;

struct AnnotationPageKey {
    QString guid;
    QString section;
    QString page;
    bool isValid() const { return !guid.isEmpty() && !page.isEmpty(); }
};

class AnnotationStore {
public:
    static inline const QString KEY = QStringLiteral("annotationData");
    static inline const QString DRAWING_DATA = QStringLiteral("drawingData");
    static inline const QString TEXT_DATA = QStringLiteral("textData");

    explicit AnnotationStore(LocalStore* so) : m_so(so) {}
    LocalStore* localStore() const { return m_so; }

    // The page's entry; the missing levels, a null entry and missing arrays
    // are created (in memory) first.
    QVariantMap pageEntry(const AnnotationPageKey& key);
    QVariantList strokes(const AnnotationPageKey& key) { return pageEntry(key).value(DRAWING_DATA).toList(); }
    QVariantList labels(const AnnotationPageKey& key) { return pageEntry(key).value(TEXT_DATA).toList(); }
    void appendStroke(const AnnotationPageKey& key, const QVariantList& record);
    // The page's strokes as records (stored elements that are none are left
    // out), and one more stroke.
    QList<StrokeRecord> strokeRecords(const AnnotationPageKey& key);
    void appendStroke(const AnnotationPageKey& key, const StrokeRecord& stroke) {
        appendStroke(key, stroke.toVariant());
    }
    void setLabels(const AnnotationPageKey& key, const QVariantList& labels);
    // The page's entry becomes null.
    void setPageNull(const AnnotationPageKey& key);
    // Whether the page's entry exists, is not null and holds strokes or labels
    // (read only; nothing is created).
    bool hasPage(const AnnotationPageKey& key) const;

    // The issue's part of the store; an invalid QVariant when there is none.
    QVariant issue(const QString& guid) const;
    bool hasAnyData() const;
    // Replaces the issue's part with `sections` (the others stay).
    void replaceIssue(const QString& guid, const QVariantMap& sections);

    // Writes the store to disk; false (logged by the store) when it failed.
    bool flush();

private:
    void setPageEntry(const AnnotationPageKey& key, const QVariant& entry);
    LocalStore* m_so;
};
