/*
 * Converts an issue's marks between the store's nested maps (section, page, then strokes and
 * labels) and the JSON document that travels inside a zip archive. Export walks the maps, numbers
 * the records per page and writes one archive entry. Import runs in two steps: parseImport turns
 * bytes into plain values without a store, and applyImport checks the issue and puts those values
 * into the store. importJson joins both steps and flushes, while a caller that uses the steps
 * separately has to flush by itself.
 */
#include "readerlibrary/annExport/AnnotationFile.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>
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

// Reads numbers and numeric texts alike, since imported coordinates are stored as text. Anything
// that does not parse counts as 0.
double toNumber(const QVariant& v) {
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0;
}

// A coordinate as written: texts that an import stored stay as they are.
QString coordinateText(const QVariant& v) {
    // parseImport stores coordinates as text, so an imported "0.10" is exported again as "0.10"
    // and not as "0.1".
    if (v.typeId() == QMetaType::QString) return v.toString();
    return numberText(toNumber(v));
}

// Splits a 24-bit RGB value into three fractions of 255, red first: 0xFF0000 gives "1", "0", "0".
// Bits above the lowest 24 are masked off.
QJsonArray colorTexts(const QVariant& v) {
    const quint32 rgb = quint32(qint64(toNumber(v))) & 0xFFFFFF;
    return {numberText(((rgb >> 16) & 0xFF) / 255.0), numberText(((rgb >> 8) & 0xFF) / 255.0),
            numberText((rgb & 0xFF) / 255.0)};
}

QString lineAlpha(const QString& tool) { return AnnotationTools::strokeStyle(tool).exportAlpha; }

// A stroke's "type": its stroke tool's, or else the stored tool in lower case.
QString strokeType(const QString& tool) {
    // A tool that is unknown or draws no strokes still gets a type, but strokeToolOf may refuse
    // that type when the document is imported.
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

// Elements after the second are allowed, and exportJson ignores them.
bool isPoint(const QVariant& v) { return v.typeId() == QMetaType::QVariantList && v.toList().size() >= 2; }

// Decimal digits without sign or leading zeros.
bool isPlainWholeNumber(QStringView s) {
    // Nine digits at most keep the later conversion to an integer from overflowing. "0" and "12"
    // pass, "007" and "-1" do not, so a number has exactly one accepted spelling.
    if (s.isEmpty() || s.size() > 9) return false;
    if (s.size() > 1 && s.front() == u'0') return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
bool isPageNumber(QStringView s) { return isPlainWholeNumber(s) && s != u"0"; }

// Packs three fractions, given as numbers or as texts, into 24-bit RGB. A missing, unreadable or
// infinite part counts as 0, so a value that is no array gives black.
quint32 colorFromTexts(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    quint32 rgb = 0;
    for (int i = 0; i < 3; ++i) {
        const QJsonValue c = a.at(i);
        bool ok = c.isDouble();
        double d = c.isDouble() ? c.toDouble() : c.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d)) d = 0;
        // The clamp keeps a part within its 8 bits, as a larger one would spill into its
        // neighbour. "1", "0.5", "2" become 255, 127 (127.5 rounded down) and 255, which is
        // 0xFF7FFF.
        const int part = int(std::clamp(std::floor(d * 255), 0.0, 255.0));
        rgb = (rgb << 8) | quint32(part);
    }
    return rgb;
}

double jsonNumber(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// A coordinate text of a point without braces and white space.
QString coordinateOf(QStringView part) {
    // The result stays text instead of becoming a number, which preserves the digits as the
    // document wrote them: "{12.50" gives "12.50".
    QString out;
    out.reserve(part.size());
    for (QChar c : part)
        if (c != u'{' && c != u'}' && !c.isSpace()) out.append(c);
    return out;
}

// Collects one page's records during an import. A flag is set with the first record of its kind,
// and only flagged kinds get a key in the page's entry.
struct PageRecords {
    QVariantList strokes;
    QVariantList labels;
    bool hasStrokes = false, hasLabels = false;
};
}  // namespace

// Writes the shortest digits that read back as the same double, with a point as decimal separator
// in any locale. NaN, infinities and negative zero become "0".
QString numberText(double v) {
    if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
    char buf[64];
    const double a = std::abs(v);
    // Very small and very large values take the exponent form: 0.0000001 gives "1e-7", while
    // 0.000001 stays in fixed form. These bounds also keep the fixed form well within the 64
    // characters of the buffer.
    if (a < 1e-6 || a >= 1e21) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        QString s = QString::fromLatin1(buf, r.ptr - buf);
        // "1e-07" -> "1e-7", "1e+21" stays signed.
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        QString mantissa = s.left(e), exponent = s.mid(e + 1);
        // to_chars writes the exponent with a sign and at least two digits, so there is a first
        // character to take off.
        const QChar sign = exponent.front();
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.front() == u'0') exponent.remove(0, 1);
        return mantissa + QLatin1Char('e') + sign + exponent;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Rounds to seven decimals with halves going up: 12.345678949 becomes "12.3456789".
QString roundedText7(double v) { return numberText(std::floor(v * 1e7 + 0.5) / 1e7); }

// Returns an empty array when no stroke or label is found, which exportIssue takes as nothing to
// write. Values of an unexpected type are passed over one by one, so a damaged record does not
// stop the others.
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
                // A record is a list whose first element is the header (width, color, tool) and
                // whose other elements are the points.
                if (record.isEmpty() || record.first().typeId() != QMetaType::QVariantList) continue;
                const QVariantList header = record.first().toList();
                if (header.size() < 3) continue;
                const QString tool = header.at(2).toString();
                QJsonObject path;
                // Counts the accepted points, not the elements, so the path keys have no gaps.
                // With a malformed element between two points the keys are still "0" (moveto) and
                // "1" (lineto).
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
                // The key holds no section, so the counter runs on across sections. If one section
                // has two strokes on page 3 they are "0_3" and "1_3", and the next section's page
                // 3 starts at "2_3"; restarting there would overwrite the first ones.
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
                // The font size is rounded to a whole number, 14.5 becoming "15", and the origin
                // to seven decimals. Unlike a stroke's points, both go through toNumber, so text
                // that was stored is reformatted.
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
                // Labels have their own counter and their own object, so a label and a stroke may
                // both be "0_3".
                texts.insert(QString::number(labelCounter[p.key()]++) + QLatin1Char('_') + p.key(), text);
            }
        }
    }
    if (drawings.isEmpty() && texts.isEmpty()) return {};
    // An object without records is left out entirely; parseImport reads a missing one as empty.
    QJsonObject doc{{kPubId, guid}};
    if (!drawings.isEmpty()) doc.insert(QStringLiteral("drawings"), drawings);
    if (!texts.isEmpty()) doc.insert(QStringLiteral("text"), texts);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

QString exportFileName(const QString& issueName, const QString& guid, const QString& extension) {
    QString name = issueName + QLatin1Char('+') + guid + QLatin1Char('.') + extension;
    // Characters are replaced one for one, since a slash in the issue name would otherwise point
    // into another folder. "A/B" with guid "g1" and extension "zip" gives "A_B+g1.zip".
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0x2028) ||
            c == QChar(0x2029))
            c = u'_';
    // "." and ".." cannot occur (the name always holds "+"), but a name made
    // only of dots and separators would still be a hidden file: keep it visible.
    if (name.startsWith(QLatin1Char('.'))) name.prepend(u'_');
    return name;
}

// Writes the issue's marks as the single entry of a new archive. When there are no marks it
// returns early with the default status and an empty path.
ExportResult exportIssue(LocalStore* so, const QString& issueName, const QString& guid,
                         const QString& extension, const QString& folder) {
    ExportResult result;
    AnnotationStore store(so);
    if (!store.hasAnyData()) return result;
    const QByteArray json = exportJson(guid, store.issue(guid));
    if (json.isEmpty()) return result;
    result.path = QDir(folder).filePath(exportFileName(issueName, guid, extension));
    // Reached only once there is something to write, so an export without marks leaves an earlier
    // file in place.
    if (QFile::exists(result.path) && !QFile::remove(result.path)) {
        result.status = ExportResult::Status::WriteFailed;
        result.error = QStringLiteral("cannot replace %1").arg(result.path);
        return result;
    }
    ZipWriter zip;
    // The first failing step ends the chain, and close() belongs to it because the archive is
    // complete only after that. A partly written file is removed so that it cannot be taken for a
    // finished export.
    if (!zip.open(result.path) || !zip.addBytes(ENTRY_NAME, json) || !zip.close()) {
        result.status = ExportResult::Status::WriteFailed;
        result.error = zip.errorString();
        QFile::remove(result.path);
        return result;
    }
    result.status = ExportResult::Status::Written;
    return result;
}

// Works on its argument alone and returns plain values. AnnImport runs it on a worker thread, so
// it must not touch the store, and whatever it calls must be usable from there.
ParsedImport parseImport(const QByteArray& json) {
    ParsedImport parsed;
    ImportResult& result = parsed.result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an array at the top is refused as well. The status keeps its default here.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return parsed;
    const QJsonObject root = doc.object();
    const QString guid = root.value(kPubId).toString();
    // The guid becomes a key of the store and names the issue's folder: only
    // the form of an issue guid is taken.
    if (!IssueFileNames::hasGuidForm(guid)) {
        result.status = ImportResult::Status::NoPubId;
        return parsed;
    }
    result.guid = guid;
    // A record is placed when it names the document's issue, a section and a
    // page number above 0.
    auto placeOf = [&](const QJsonObject& o, QString* section, QString* page) {
        // Records that name another issue are refused, so a document can change only the issue it
        // declares.
        if (o.value(kPubId).toString() != guid) return false;
        const QJsonValue s = o.value(kSection);
        const QJsonValue p = o.value(kPage);
        // The page must be a text: "3" is taken, while the number 3, "0" and "03" are not. The
        // text itself becomes the map key, so a second spelling would create a second page.
        if (!s.isString() || !p.isString() || !isPageNumber(p.toString())) return false;
        *section = s.toString();
        *page = p.toString();
        return true;
    };
    // Grouped by section and page first, because the records of one page can lie anywhere in the
    // document.
    QMap<QString, QMap<QString, PageRecords>> sections;

    // A stroke with the two halves of its key "n_p": p is the page part, n the position within it.
    struct Member {
        qint64 p, n;
        QJsonObject stroke;
    };
    std::vector<Member> members;
    const QJsonObject drawings = root.value(QStringLiteral("drawings")).toObject();
    members.reserve(drawings.size());
    for (auto it = drawings.constBegin(); it != drawings.constEnd(); ++it) {
        const QString key = it.key();
        const qsizetype us = key.indexOf(QLatin1Char('_'));
        const QStringView n = QStringView(key).left(us), p = QStringView(key).mid(us + 1);
        // "4_12" gives n 4 and p 12. A key without an underscore, or with a second one such as
        // "1_2_3", fails the test and is counted as skipped.
        if (us < 0 || !isPlainWholeNumber(n) || !isPlainWholeNumber(p) || !it.value().isObject()) {
            ++result.skipped;
            continue;
        }
        members.push_back({p.toLongLong(), n.toLongLong(), it.value().toObject()});
    }
    // JSON object keys come in text order, which puts "10_3" before "2_3". Sorting by number
    // restores the order in which the strokes were numbered.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.p != b.p ? a.p < b.p : a.n < b.n; });
    for (const Member& m : members) {
        QString section, page;
        const AnnotationTool* tool = strokeToolOf(m.stroke.value(QStringLiteral("type")).toString());
        // The key only orders the strokes. Section and page come from the record's own fields, and
        // a stroke without a tool that draws strokes is skipped.
        if (!placeOf(m.stroke, &section, &page) || !tool) {
            ++result.skipped;
            continue;
        }
        QVariantList record;
        // The same header order that exportJson reads: width, color, tool. The tool's id is stored
        // here, not the file type found in the document.
        record.append(
            QVariant(QVariantList{jsonNumber(m.stroke.value(QStringLiteral("line_width"))),
                                  qint64(colorFromTexts(m.stroke.value(QStringLiteral("color")))), tool->id}));
        const QJsonObject path = m.stroke.value(QStringLiteral("path")).toObject();
        std::vector<std::pair<qint64, QJsonObject>> points;
        points.reserve(path.size());
        for (auto pt = path.constBegin(); pt != path.constEnd(); ++pt)
            if (isPlainWholeNumber(pt.key()) && pt.value().isObject())
                points.emplace_back(pt.key().toLongLong(), pt.value().toObject());
        // Path keys have the same text order problem, with "10" before "2". Keys are unique, so
        // the sort needs no stable order.
        std::sort(points.begin(), points.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [index, point] : points) {
            const QString text = point.value(QLatin1String("points")).toArray().at(0).toString();
            // "{x, y}": braces and white space dropped, split at the one comma.
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            // Exactly one comma is required: "{1, 2}" is a point, but "{1,5, 2}" could be split in
            // two ways and is dropped. Dropped points do not count as skipped, and the stroke is
            // kept even if none remain.
            if (comma < 0 || text.indexOf(QLatin1Char(','), comma + 1) >= 0) continue;
            record.append(QVariant(QVariantList{coordinateOf(QStringView(text).left(comma)),
                                                coordinateOf(QStringView(text).mid(comma + 1))}));
        }
        // The lookup creates the section and page when they are new. It runs only for accepted
        // records, so no empty pages arise.
        PageRecords& target = sections[section][page];
        target.strokes.append(QVariant(record));
        target.hasStrokes = true;
        ++result.strokes;
    }

    const QJsonObject texts = root.value(QStringLiteral("text")).toObject();
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        // An entry that is no object turns into an empty one here, and placeOf then refuses it
        // because it has no section. Label keys are not examined, unlike those of strokes.
        const QJsonObject o = it.value().toObject();
        QString section, page;
        if (!placeOf(o, &section, &page)) {
            ++result.skipped;
            continue;
        }
        const QJsonArray origin = o.value(QStringLiteral("origin")).toArray();
        // Missing numbers become 0, so a label without an origin lands at 0, 0. Any type other
        // than the free text type, including none, marks the label as a symbol.
        QVariantMap label{
            {QStringLiteral("text"), o.value(QStringLiteral("text")).toString()},
            {QStringLiteral("x"), jsonNumber(origin.at(0))},
            {QStringLiteral("y"), jsonNumber(origin.at(1))},
            {QStringLiteral("fontSize"), jsonNumber(o.value(QStringLiteral("font_size")))},
            {QStringLiteral("isSymbol"), o.value(QStringLiteral("type")).toString() != labelType()},
            {QStringLiteral("color"), qint64(colorFromTexts(o.value(QStringLiteral("color"))))}};
        PageRecords& target = sections[section][page];
        target.labels.append(label);
        target.hasLabels = true;
        ++result.labels;
    }

    // Turns the typed groups into the nested variant maps that the store holds and exportJson
    // walks: section, page, then the lists of strokes and labels.
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        QVariantMap pages;
        for (auto p = s.value().cbegin(); p != s.value().cend(); ++p) {
            QVariantMap entry;
            if (p.value().hasStrokes) entry.insert(AnnotationStore::DRAWING_DATA, p.value().strokes);
            if (p.value().hasLabels) entry.insert(AnnotationStore::TEXT_DATA, p.value().labels);
            pages.insert(p.key(), entry);
        }
        parsed.issue.insert(s.key(), pages);
    }
    // Also reached when no record was accepted: the issue is then empty and the strokes and labels
    // counts are 0. `result` refers into `parsed`, so the status is returned with it.
    result.status = ImportResult::Status::Imported;
    return parsed;
}

// Changes the store without flushing it, which leaves the caller free to write on another thread.
// A parse that failed passes through with its status unchanged.
ImportResult applyImport(LocalStore* so, const ParsedImport& parsed, const KnownIssue& isKnownIssue) {
    ImportResult result = parsed.result;
    if (!so) {
        result.status = ImportResult::Status::NoStore;
        return result;
    }
    if (result.status != ImportResult::Status::Imported) return result;
    // An empty isKnownIssue accepts every guid.
    if (isKnownIssue && !isKnownIssue(result.guid)) {
        result.status = ImportResult::Status::UnknownIssue;
        // The counts came from parsing; they are cleared because none of those records reaches the
        // store.
        result.strokes = result.labels = result.skipped = 0;
        return result;
    }
    AnnotationStore(so).replaceIssue(result.guid, parsed.issue);
    return result;
}

ImportResult importJson(LocalStore* so, const QByteArray& json, const KnownIssue& isKnownIssue) {
    // Checked before parsing, so a large document is not read for nothing.
    if (!so) {
        ImportResult result;
        result.status = ImportResult::Status::NoStore;
        return result;
    }
    const ImportResult result = applyImport(so, parseImport(json), isKnownIssue);
    // Every other status leaves the store as it was, so there is nothing to flush.
    if (result.status == ImportResult::Status::Imported) so->flush();
    return result;
}

}  // namespace AnnotationFile
