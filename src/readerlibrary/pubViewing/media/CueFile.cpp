/*
 * Turns the text of a cue file into a list of page offsets keyed by whole playback seconds.
 * Reading goes in two stages: read checks the path and the size and hands the bytes to parse,
 * which keeps even records with unusable values. Those are sorted out later, when pageFor asks a
 * record for its second, so a bad record costs itself and not the list.
 */
#include "readerlibrary/pubViewing/media/CueFile.h"

#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
const QString TAG = QStringLiteral("CueFile");

// NaN stands for "no number", which second() later rejects; the text " 20 " counts as 20.
double numberOf(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::optional<int> integerOf(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range is checked before the cast, since casting a double too large for int is
        // undefined; 2.9 becomes 2 and -2.9 becomes -2.
        if (!std::isfinite(d) || std::abs(d) > 1e9) return std::nullopt;
        return int(std::trunc(d));
    }
    if (v.isString()) {
        // A text beginning with an integer ("2", " -3 pages").
        static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d{1,9})"));
        const auto m = leading.match(v.toString());
        if (m.hasMatch()) return m.captured(1).toInt();
    }
    return std::nullopt;
}
}  // namespace

std::optional<qint64> PageTurnCue::second() const {
    // 20.0 gives 20, 20.5 gives none; the upper bound keeps the cast within qint64.
    if (!std::isfinite(when) || when <= 0 || when > 1e12 || std::floor(when) != when) return std::nullopt;
    return qint64(when);
}

QList<PageTurnCue> CueFile::parse(const QByteArray& json) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) return {};
    QJsonArray records;
    if (doc.isArray())
        records = doc.array();
    else if (doc.isObject() && doc.object().value(QStringLiteral("data")).isArray())
        records = doc.object().value(QStringLiteral("data")).toArray();
    else
        return {};
    QList<PageTurnCue> cues;
    for (const QJsonValue& r : records) {
        if (!r.isObject()) continue;
        const QJsonObject o = r.toObject();
        PageTurnCue cue;
        cue.when = numberOf(o.value(QStringLiteral("when")));
        cue.to = integerOf(o.value(QStringLiteral("to")));
        cues.append(cue);
    }
    return cues;
}

QList<PageTurnCue> CueFile::read(const QString& pubFolder, const QString& relative) {
    const QString path = IssuePaths::resolveInside(pubFolder, relative);
    if (path.isEmpty()) {
        Log::warn(TAG, QStringLiteral("cue file outside the issue folder ignored: ") + relative);
        return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Log::info(TAG, QStringLiteral("no cue file ") + path);
        return {};
    }
    // Checked before readAll, so an oversized file is not brought into memory.
    if (f.size() > MAX_BYTES) {
        Log::warn(TAG, QStringLiteral("cue file too large: ") + path);
        return {};
    }
    const QList<PageTurnCue> cues = parse(f.readAll());
    if (cues.isEmpty()) Log::info(TAG, QStringLiteral("no cues in ") + path);
    return cues;
}

std::optional<int> CueFile::pageFor(const QList<PageTurnCue>& cues, qint64 second) {
    for (const PageTurnCue& c : cues) {
        // An empty optional differs from any number, so records without a valid second are passed
        // over.
        if (c.second() != second) continue;
        return c.to;  // the first record of that second wins, even without a page
    }
    return std::nullopt;
}
