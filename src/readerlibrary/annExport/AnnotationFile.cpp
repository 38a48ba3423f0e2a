#include "readerlibrary/annExport/AnnotationFile.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>
#include "platform/core/JsonReader.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Zip.h"
#include "readerlibrary/annExport/AnnotationStore.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/models/IssueFileNames.h"

namespace AnnotationFile {

namespace {
const QString kPubId = QStringLiteral("pub_id");
const QString kSection = QStringLiteral("section_name");
const QString kPage = QStringLiteral("page_number");

double toNumber(const QVariant& v) {
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0;
}

// A coordinate as written: texts that an import stored stay as they are.
QString coordinateText(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return v.toString();
    return numberText(toNumber(v));
}

QJsonArray colorTexts(const QVariant& v) {
    const quint32 rgb = quint32(qint64(toNumber(v))) & 0xFFFFFF;
    return {numberText(((rgb >> 16) & 0xFF) / 255.0), numberText(((rgb >> 8) & 0xFF) / 255.0),
            numberText((rgb & 0xFF) / 255.0)};
}

QString lineAlpha(const QString& tool) { return AnnotationTools::strokeStyle(tool).exportAlpha; }

// A stroke's "type": its stroke tool's, or else the stored tool in lower case.
QString strokeType(const QString& tool) {
    const AnnotationTool* t = AnnotationTools::find(tool);
    return t && t->drawsStrokes() ? t->fileType : tool.toLower();
}

// The tool of an imported stroke: one that draws strokes, or none.
const AnnotationTool* strokeToolOf(const QString& type) {
    const AnnotationTool* t = AnnotationTools::findByFileType(type);
    return t && t->drawsStrokes() ? t : nullptr;
}

// Every label is written as free text.
QString labelType() { return AnnotationTools::find(AnnotationTools::FREETEXT)->fileType; }

bool isPoint(const QVariant& v) { return v.typeId() == QMetaType::QVariantList && v.toList().size() >= 2; }

// Decimal digits without sign or leading zeros.
bool isPlainWholeNumber(QStringView s) {
    if (s.isEmpty() || s.size() > 9) return false;
    if (s.size() > 1 && s.front() == u'0') return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
bool isPlainWholeNumber(QLatin1StringView s) {
    if (s.isEmpty() || s.size() > 9) return false;
    if (s.size() > 1 && s.front() == '0') return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool isPageNumber(QStringView s) { return isPlainWholeNumber(s) && s != u"0"; }

// A number as the import reads it: a JSON number, or a decimal text (white
// space around it allowed); 0 for anything else and for what is not finite.
// `scratch` keeps its buffer from one text to the next.
double numberValue(JsonReader& r, QString& scratch) {
    const JsonReader::Kind kind = r.peek();
    if (kind == JsonReader::Kind::Number) {
        double d = 0;
        r.readNumber(&d);
        return d;
    }
    if (kind != JsonReader::Kind::String) {
        r.skipValue();
        return 0;
    }
    JsonReader::Text text;
    if (!r.readString(&text)) return 0;
    if (text.isPlainAscii())
        scratch = QLatin1StringView(text.raw.data(), text.raw.size());
    else
        scratch = text.toString();
    bool ok = false;
    const double d = QStringView(scratch).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// The colour of an array of three channel numbers or texts (0 to 1); a
// channel that is missing or does not read counts as 0.
quint32 colorValue(JsonReader& r, QString& scratch) {
    double channels[3] = {0, 0, 0};
    if (r.peek() != JsonReader::Kind::Array) {
        r.skipValue();
    } else if (r.beginArray()) {
        for (int i = 0; r.nextElement(); ++i) {
            if (i < 3)
                channels[i] = numberValue(r, scratch);
            else
                r.skipValue();
        }
    }
    quint32 rgb = 0;
    for (const double d : channels) rgb = (rgb << 8) | quint32(int(std::clamp(std::floor(d * 255), 0.0, 255.0)));
    return rgb;
}

// A string member as QJsonValue::toString reads it: a string, or none.
struct OptionalText {
    JsonReader::Text text;
    bool isString = false;
};
OptionalText textValue(JsonReader& r) {
    OptionalText out;
    if (r.peek() == JsonReader::Kind::String)
        out.isString = r.readString(&out.text);
    else
        r.skipValue();
    return out;
}

bool isPlainWholeNumber(const JsonReader::Text& t) {
    if (t.isPlainAscii()) return isPlainWholeNumber(QLatin1StringView(t.raw.data(), t.raw.size()));
    return isPlainWholeNumber(t.toString());
}

// A coordinate text of a point without braces and white space.
QString coordinateOf(QStringView part) {
    QString out;
    out.reserve(part.size());
    for (QChar c : part)
        if (c != u'{' && c != u'}' && !c.isSpace()) out.append(c);
    return out;
}
bool isDroppedFromCoordinate(char c) { return c == '{' || c == '}' || c == ' ' || (c >= '\t' && c <= '\r'); }
QString coordinateOf(QByteArrayView part) {
    qsizetype first = 0, last = part.size();
    while (first < last && isDroppedFromCoordinate(part[first])) ++first;
    while (last > first && isDroppedFromCoordinate(part[last - 1])) --last;
    const QByteArrayView kept = part.sliced(first, last - first);
    if (std::none_of(kept.begin(), kept.end(), isDroppedFromCoordinate))
        return QString::fromLatin1(kept.data(), kept.size());
    QByteArray out;
    out.reserve(kept.size());
    for (const char c : kept)
        if (!isDroppedFromCoordinate(c)) out.append(c);
    return QString::fromLatin1(out);
}

// The stored point of a path element's text "{x, y}": braces and white
// space dropped, split at its one comma; an invalid QVariant without
// exactly one comma.
QVariant pointOf(const JsonReader::Text& t) {
    if (t.isPlainAscii()) {
        const qsizetype comma = t.raw.indexOf(',');
        if (comma < 0 || t.raw.sliced(comma + 1).indexOf(',') >= 0) return {};
        return QVariant(QVariantList{coordinateOf(t.raw.first(comma)), coordinateOf(t.raw.sliced(comma + 1))});
    }
    const QString text = t.toString();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0 || text.indexOf(QLatin1Char(','), comma + 1) >= 0) return {};
    return QVariant(QVariantList{coordinateOf(QStringView(text).left(comma)),
                                 coordinateOf(QStringView(text).mid(comma + 1))});
}

struct PageRecords {
    QVariantList strokes;
    QVariantList labels;
    bool hasStrokes = false, hasLabels = false;
};
}  // namespace

QString numberText(double v) {
    if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
    char buf[64];
    const double a = std::abs(v);
    if (a < 1e-6 || a >= 1e21) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        QString s = QString::fromLatin1(buf, r.ptr - buf);
        // "1e-07" -> "1e-7", "1e+21" stays signed.
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        QString mantissa = s.left(e), exponent = s.mid(e + 1);
        const QChar sign = exponent.front();
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.front() == u'0') exponent.remove(0, 1);
        return mantissa + QLatin1Char('e') + sign + exponent;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString roundedText7(double v) { return numberText(std::floor(v * 1e7 + 0.5) / 1e7); }

QByteArray exportJson(const QString& guid, const QVariant& sectionsValue) {
    const QVariantMap sections = sectionsValue.toMap();
    QJsonObject drawings, texts;
    // First pass the strokes, second the labels; n counts per page number.
    QHash<QString, int> strokeCounter, labelCounter;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        const QVariantMap pages = s.value().toMap();
        for (auto p = pages.cbegin(); p != pages.cend(); ++p) {
            if (p.value().typeId() != QMetaType::QVariantMap) continue;  // a cleared page
            const QVariant data = p.value().toMap().value(AnnotationStore::DRAWING_DATA);
            if (data.typeId() != QMetaType::QVariantList) continue;
            for (const QVariant& rv : data.toList()) {
                const QVariantList record = rv.toList();
                if (record.isEmpty() || record.first().typeId() != QMetaType::QVariantList) continue;
                const QVariantList header = record.first().toList();
                if (header.size() < 3) continue;
                const QString tool = header.at(2).toString();
                QJsonObject path;
                int k = 0;
                for (qsizetype i = 1; i < record.size(); ++i) {
                    if (!isPoint(record.at(i))) continue;  // malformed elements are skipped
                    const QVariantList pt = record.at(i).toList();
                    const QString text = QLatin1Char('{') + coordinateText(pt.at(0)) + QStringLiteral(", ") +
                                         coordinateText(pt.at(1)) + QLatin1Char('}');
                    path.insert(QString::number(k),
                                QJsonObject{{QStringLiteral("points"), QJsonArray{text}},
                                            {QStringLiteral("type"),
                                             k == 0 ? QStringLiteral("moveto") : QStringLiteral("lineto")}});
                    ++k;
                }
                QJsonObject stroke{{kPubId, guid},
                                   {kSection, s.key()},
                                   {kPage, p.key()},
                                   {QStringLiteral("line_width"), numberText(toNumber(header.at(0)))},
                                   {QStringLiteral("color"), colorTexts(header.at(1))},
                                   {QStringLiteral("type"), strokeType(tool)},
                                   {QStringLiteral("line_alpha"), lineAlpha(tool)},
                                   {QStringLiteral("path"), path}};
                drawings.insert(QString::number(strokeCounter[p.key()]++) + QLatin1Char('_') + p.key(),
                                stroke);
            }
        }
    }
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        const QVariantMap pages = s.value().toMap();
        for (auto p = pages.cbegin(); p != pages.cend(); ++p) {
            if (p.value().typeId() != QMetaType::QVariantMap) continue;
            const QVariant data = p.value().toMap().value(AnnotationStore::TEXT_DATA);
            if (data.typeId() != QMetaType::QVariantList) continue;
            for (const QVariant& lv : data.toList()) {
                if (lv.typeId() != QMetaType::QVariantMap) continue;
                const QVariantMap label = lv.toMap();
                QJsonObject text{
                    {QStringLiteral("text"), label.value(QStringLiteral("text")).toString()},
                    {QStringLiteral("font_size"),
                     numberText(std::floor(toNumber(label.value(QStringLiteral("fontSize"))) + 0.5))},
                    {QStringLiteral("type"), labelType()},
                    {QStringLiteral("recording_path"), QString()},
                    {QStringLiteral("color"), colorTexts(label.value(QStringLiteral("color")))},
                    {QStringLiteral("origin"),
                     QJsonArray{roundedText7(toNumber(label.value(QStringLiteral("x")))),
                                roundedText7(toNumber(label.value(QStringLiteral("y"))))}},
                    {QStringLiteral("font_family"), QStringLiteral("Helvetica Neue")},
                    {kPage, p.key()},
                    {kSection, s.key()},
                    {kPubId, guid}};
                texts.insert(QString::number(labelCounter[p.key()]++) + QLatin1Char('_') + p.key(), text);
            }
        }
    }
    if (drawings.isEmpty() && texts.isEmpty()) return {};
    QJsonObject doc{{kPubId, guid}};
    if (!drawings.isEmpty()) doc.insert(QStringLiteral("drawings"), drawings);
    if (!texts.isEmpty()) doc.insert(QStringLiteral("text"), texts);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

QString exportFileName(const QString& issueName, const QString& guid, const QString& extension) {
    QString name = issueName + QLatin1Char('+') + guid + QLatin1Char('.') + extension;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0x2028) ||
            c == QChar(0x2029))
            c = u'_';
    // "." and ".." cannot occur (the name always holds "+"), but a name made
    // only of dots and separators would still be a hidden file: keep it visible.
    if (name.startsWith(QLatin1Char('.'))) name.prepend(u'_');
    return name;
}

ExportResult exportIssue(LocalStore* so, const QString& issueName, const QString& guid,
                         const QString& extension, const QString& folder) {
    ExportResult result;
    AnnotationStore store(so);
    if (!store.hasAnyData()) return result;
    const QByteArray json = exportJson(guid, store.issue(guid));
    if (json.isEmpty()) return result;
    result.path = QDir(folder).filePath(exportFileName(issueName, guid, extension));
    if (QFile::exists(result.path) && !QFile::remove(result.path)) {
        result.status = ExportResult::Status::WriteFailed;
        result.error = QStringLiteral("cannot replace %1").arg(result.path);
        return result;
    }
    ZipWriter zip;
    if (!zip.open(result.path) || !zip.addBytes(ENTRY_NAME, json) || !zip.close()) {
        result.status = ExportResult::Status::WriteFailed;
        result.error = zip.errorString();
        QFile::remove(result.path);
        return result;
    }
    result.status = ExportResult::Status::Written;
    return result;
}

namespace {
// What a document's records say, read in one pass over the text. A key
// that occurs twice in an object counts with its last value, as
// QJsonObject keeps it; the document's "pub_id" may come after the records,
// so their places are checked once the whole text is read.
struct StrokeEntry {
    qint64 page = 0, n = 0;  // from the record's name "<n>_<page>"
    bool isObject = false;
    OptionalText pubId, section, pageNumber, type;
    double width = 0;
    quint32 rgb = 0;
    QVariantList record;  // a place for the header, then the points
};

struct LabelEntry {
    QString name;
    bool isObject = false;
    OptionalText pubId, section, pageNumber;
    QString text;
    double x = 0, y = 0, fontSize = 0;
    bool isSymbol = true;
    quint32 rgb = 0;
};

struct PathElement {
    qint64 index = 0;
    bool hasText = false;  // an object whose "points" begin with a text
    JsonReader::Text text;
};

class ImportReader {
public:
    explicit ImportReader(const QByteArray& json) : m_r(json) {}

    // False when the text is no JSON object.
    bool read() {
        if (!m_r.beginDocument() || m_r.peek() != JsonReader::Kind::Object || !m_r.beginObject()) return false;
        JsonReader::Text key;
        while (m_r.nextMember(&key)) {
            if (key == QLatin1StringView("pub_id")) {
                m_pubId = textValue(m_r);
            } else if (key == QLatin1StringView("drawings")) {
                m_strokes.clear();
                m_badStrokeNames.clear();
                if (m_r.peek() == JsonReader::Kind::Object)
                    readStrokes();
                else
                    m_r.skipValue();
            } else if (key == QLatin1StringView("text")) {
                m_labels.clear();
                if (m_r.peek() == JsonReader::Kind::Object)
                    readLabels();
                else
                    m_r.skipValue();
            } else {
                m_r.skipValue();
            }
        }
        return m_r.endDocument();
    }

    QString guid() const { return m_pubId.isString ? m_pubId.text.toString() : QString(); }

    // The records placed in the issue `guid` (section -> page -> records).
    void place(const QString& guid, ImportResult& result, QVariantMap& issue) {
        m_guid = guid;
        m_guidUtf8 = guid.toUtf8();
        QMap<QString, QMap<QString, PageRecords>> sections;
        result.skipped += int(m_badStrokeNames.size());
        // Records in order of page number, then of n; of two with the same
        // name the last.
        std::vector<StrokeEntry*> strokes;
        strokes.reserve(m_strokes.size());
        for (StrokeEntry& e : m_strokes) strokes.push_back(&e);
        std::stable_sort(strokes.begin(), strokes.end(), [](const StrokeEntry* a, const StrokeEntry* b) {
            return a->page != b->page ? a->page < b->page : a->n < b->n;
        });
        for (size_t i = 0; i < strokes.size(); ++i) {
            StrokeEntry& e = *strokes[i];
            if (i + 1 < strokes.size() && strokes[i + 1]->page == e.page && strokes[i + 1]->n == e.n) continue;
            QString section, page;
            const AnnotationTool* tool = e.isObject && e.type.isString ? toolOf(e.type.text) : nullptr;
            if (!e.isObject || !placeOf(e.pubId, e.section, e.pageNumber, &section, &page) || !tool) {
                ++result.skipped;
                continue;
            }
            e.record[0] = QVariant(QVariantList{e.width, qint64(e.rgb), tool->id});
            PageRecords& target = sections[section][page];
            target.strokes.append(QVariant(std::move(e.record)));
            target.hasStrokes = true;
            ++result.strokes;
        }
        // Labels in the order of their names; of two with the same name the last.
        std::stable_sort(m_labels.begin(), m_labels.end(),
                         [](const LabelEntry& a, const LabelEntry& b) { return a.name < b.name; });
        for (size_t i = 0; i < m_labels.size(); ++i) {
            const LabelEntry& e = m_labels[i];
            if (i + 1 < m_labels.size() && m_labels[i + 1].name == e.name) continue;
            QString section, page;
            if (!e.isObject || !placeOf(e.pubId, e.section, e.pageNumber, &section, &page)) {
                ++result.skipped;
                continue;
            }
            PageRecords& target = sections[section][page];
            target.labels.append(QVariantMap{{QStringLiteral("text"), e.text},
                                             {QStringLiteral("x"), e.x},
                                             {QStringLiteral("y"), e.y},
                                             {QStringLiteral("fontSize"), e.fontSize},
                                             {QStringLiteral("isSymbol"), e.isSymbol},
                                             {QStringLiteral("color"), qint64(e.rgb)}});
            target.hasLabels = true;
            ++result.labels;
        }
        for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
            QVariantMap pages;
            for (auto p = s.value().cbegin(); p != s.value().cend(); ++p) {
                QVariantMap entry;
                if (p.value().hasStrokes) entry.insert(AnnotationStore::DRAWING_DATA, p.value().strokes);
                if (p.value().hasLabels) entry.insert(AnnotationStore::TEXT_DATA, p.value().labels);
                pages.insert(p.key(), entry);
            }
            issue.insert(s.key(), pages);
        }
    }

private:
    void readStrokes() {
        if (!m_r.beginObject()) return;
        JsonReader::Text key;
        while (m_r.nextMember(&key)) {
            const QString name = key.isPlainAscii() ? QString() : key.toString();
            const qsizetype us = key.isPlainAscii() ? key.raw.indexOf('_') : name.indexOf(QLatin1Char('_'));
            bool valid = us >= 0;
            qint64 n = 0, page = 0;
            if (valid && key.isPlainAscii()) {
                const QLatin1StringView k(key.raw.data(), key.raw.size());
                valid = isPlainWholeNumber(k.first(us)) && isPlainWholeNumber(k.sliced(us + 1));
                if (valid) n = k.first(us).toLongLong(), page = k.sliced(us + 1).toLongLong();
            } else if (valid) {
                const QStringView k(name);
                valid = isPlainWholeNumber(k.first(us)) && isPlainWholeNumber(k.sliced(us + 1));
                if (valid) n = k.first(us).toLongLong(), page = k.sliced(us + 1).toLongLong();
            }
            if (!valid) {
                m_badStrokeNames.insert(key.toString());
                m_r.skipValue();
                continue;
            }
            StrokeEntry& e = m_strokes.emplace_back();
            e.n = n;
            e.page = page;
            e.isObject = m_r.peek() == JsonReader::Kind::Object;
            if (e.isObject)
                readStroke(e);
            else
                m_r.skipValue();
        }
    }

    void readStroke(StrokeEntry& e) {
        if (!m_r.beginObject()) return;
        JsonReader::Text key;
        while (m_r.nextMember(&key)) {
            if (key == QLatin1StringView("pub_id")) e.pubId = textValue(m_r);
            else if (key == QLatin1StringView("section_name")) e.section = textValue(m_r);
            else if (key == QLatin1StringView("page_number")) e.pageNumber = textValue(m_r);
            else if (key == QLatin1StringView("type")) e.type = textValue(m_r);
            else if (key == QLatin1StringView("line_width")) e.width = numberValue(m_r, m_scratch);
            else if (key == QLatin1StringView("color")) e.rgb = colorValue(m_r, m_scratch);
            else if (key == QLatin1StringView("path")) readPath(e.record);
            else m_r.skipValue();
        }
        if (e.record.isEmpty()) e.record.append(QVariant());
    }

    // The points of a path in the order of their numbers; elements without
    // a number, without a text of one comma, or that are no object are left out.
    void readPath(QVariantList& record) {
        record.clear();
        m_path.clear();
        if (m_r.peek() != JsonReader::Kind::Object) {
            m_r.skipValue();
        } else if (m_r.beginObject()) {
            JsonReader::Text key;
            while (m_r.nextMember(&key)) {
                if (!isPlainWholeNumber(key)) {
                    m_r.skipValue();
                    continue;
                }
                PathElement& element = m_path.emplace_back();
                element.index = key.isPlainAscii() ? QLatin1StringView(key.raw.data(), key.raw.size()).toLongLong()
                                                   : key.toString().toLongLong();
                if (m_r.peek() == JsonReader::Kind::Object)
                    readPathElement(element);
                else
                    m_r.skipValue();
            }
        }
        std::stable_sort(m_path.begin(), m_path.end(),
                         [](const PathElement& a, const PathElement& b) { return a.index < b.index; });
        record.reserve(qsizetype(m_path.size()) + 1);
        record.append(QVariant());  // the header's place
        for (size_t i = 0; i < m_path.size(); ++i) {
            if (i + 1 < m_path.size() && m_path[i + 1].index == m_path[i].index) continue;
            if (!m_path[i].hasText) continue;
            QVariant point = pointOf(m_path[i].text);
            if (point.isValid()) record.append(std::move(point));
        }
    }

    void readPathElement(PathElement& element) {
        if (!m_r.beginObject()) return;
        JsonReader::Text key;
        while (m_r.nextMember(&key)) {
            if (!(key == QLatin1StringView("points"))) {
                m_r.skipValue();
                continue;
            }
            element.hasText = false;
            if (m_r.peek() != JsonReader::Kind::Array) {
                m_r.skipValue();
                continue;
            }
            if (!m_r.beginArray()) return;
            for (int i = 0; m_r.nextElement(); ++i) {
                if (i == 0 && m_r.peek() == JsonReader::Kind::String)
                    element.hasText = m_r.readString(&element.text);
                else
                    m_r.skipValue();
            }
        }
    }

    void readLabels() {
        if (!m_r.beginObject()) return;
        JsonReader::Text key;
        while (m_r.nextMember(&key)) {
            LabelEntry& e = m_labels.emplace_back();
            e.name = key.toString();
            e.isObject = m_r.peek() == JsonReader::Kind::Object;
            if (!e.isObject) {
                m_r.skipValue();
                continue;
            }
            if (!m_r.beginObject()) return;
            JsonReader::Text k;
            while (m_r.nextMember(&k)) {
                if (k == QLatin1StringView("pub_id")) e.pubId = textValue(m_r);
                else if (k == QLatin1StringView("section_name")) e.section = textValue(m_r);
                else if (k == QLatin1StringView("page_number")) e.pageNumber = textValue(m_r);
                else if (k == QLatin1StringView("text")) {
                    const OptionalText t = textValue(m_r);
                    e.text = t.isString ? t.text.toString() : QString();
                } else if (k == QLatin1StringView("type")) {
                    const OptionalText t = textValue(m_r);
                    e.isSymbol = !t.isString || t.text.toString() != labelType();
                } else if (k == QLatin1StringView("font_size")) {
                    e.fontSize = numberValue(m_r, m_scratch);
                } else if (k == QLatin1StringView("color")) {
                    e.rgb = colorValue(m_r, m_scratch);
                } else if (k == QLatin1StringView("origin")) {
                    e.x = e.y = 0;
                    if (m_r.peek() != JsonReader::Kind::Array) {
                        m_r.skipValue();
                        continue;
                    }
                    if (!m_r.beginArray()) return;
                    for (int i = 0; m_r.nextElement(); ++i) {
                        if (i < 2)
                            (i == 0 ? e.x : e.y) = numberValue(m_r, m_scratch);
                        else
                            m_r.skipValue();
                    }
                } else {
                    m_r.skipValue();
                }
            }
        }
    }

    // A stroke tool of the file type; the last one looked up is kept, as
    // the strokes of a file mostly share a few.
    const AnnotationTool* toolOf(const JsonReader::Text& type) {
        if (!m_lastType.isString || !(m_lastType.text == type)) {
            m_lastType = {type, true};
            m_lastTool = strokeToolOf(type.toString());
        }
        return m_lastTool;
    }

    // A record is placed when it names the document's issue, a section and
    // a page number above 0. Section and page texts repeat from record to
    // record: the last ones are kept.
    bool placeOf(const OptionalText& pubId, const OptionalText& section, const OptionalText& pageNumber,
                 QString* sectionOut, QString* pageOut) {
        if (!pubId.isString || !section.isString || !pageNumber.isString) return false;
        const bool sameIssue = pubId.text.escaped ? pubId.text.toString() == m_guid : pubId.text.raw == m_guidUtf8;
        if (!sameIssue) return false;
        if (!m_lastPage.isString || !(m_lastPage.text == pageNumber.text)) {
            m_lastPage = pageNumber;
            m_lastPageText = pageNumber.text.toString();
        }
        if (!isPageNumber(m_lastPageText)) return false;
        if (!m_lastSection.isString || !(m_lastSection.text == section.text)) {
            m_lastSection = section;
            m_lastSectionText = section.text.toString();
        }
        *sectionOut = m_lastSectionText;
        *pageOut = m_lastPageText;
        return true;
    }

    JsonReader m_r;
    OptionalText m_pubId;
    std::vector<StrokeEntry> m_strokes;
    QSet<QString> m_badStrokeNames;  // names that are no "<n>_<page>"
    std::vector<LabelEntry> m_labels;
    std::vector<PathElement> m_path;
    QString m_scratch;
    QString m_guid;
    QByteArray m_guidUtf8;
    OptionalText m_lastType, m_lastSection, m_lastPage;
    const AnnotationTool* m_lastTool = nullptr;
    QString m_lastSectionText, m_lastPageText;
};
}  // namespace

ParsedImport parseImport(const QByteArray& json) {
    ParsedImport parsed;
    ImportResult& result = parsed.result;
    ImportReader reader(json);
    if (!reader.read()) return parsed;
    const QString guid = reader.guid();
    // The guid becomes a key of the store and names the issue's folder: only
    // the form of an issue guid is taken.
    if (!IssueFileNames::hasGuidForm(guid)) {
        result.status = ImportResult::Status::NoPubId;
        return parsed;
    }
    result.guid = guid;
    reader.place(guid, result, parsed.issue);
    result.status = ImportResult::Status::Imported;
    return parsed;
}

ImportResult applyImport(LocalStore* so, const ParsedImport& parsed, const KnownIssue& isKnownIssue) {
    ImportResult result = parsed.result;
    if (!so) {
        result.status = ImportResult::Status::NoStore;
        return result;
    }
    if (result.status != ImportResult::Status::Imported) return result;
    if (isKnownIssue && !isKnownIssue(result.guid)) {
        result.status = ImportResult::Status::UnknownIssue;
        result.strokes = result.labels = result.skipped = 0;
        return result;
    }
    AnnotationStore(so).replaceIssue(result.guid, parsed.issue);
    return result;
}

ImportResult importJson(LocalStore* so, const QByteArray& json, const KnownIssue& isKnownIssue) {
    if (!so) {
        ImportResult result;
        result.status = ImportResult::Status::NoStore;
        return result;
    }
    const ImportResult result = applyImport(so, parseImport(json), isKnownIssue);
    if (result.status == ImportResult::Status::Imported) so->flush();
    return result;
}

}  // namespace AnnotationFile
