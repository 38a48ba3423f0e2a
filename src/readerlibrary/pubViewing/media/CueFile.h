#pragma once
// The page-turn cue file of an audio markup: one JSON text (UTF-8) whose top
// level is an array of cue records or an object whose member "data" is that
// array. A record {"when": 20, "to": 1} turns the viewer, when playback
// reaches second 20, to the page 1 after the markup's page. "when" is a
// number or a text holding a number; it applies only when it equals a whole
// second above 0. "to" is an integer or a text beginning with one; a record
// without one does nothing. Anything else gives no cues: the sound still plays.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct PageTurnCue {
    double when = 0;        // playback second (NaN when not a number)
    std::optional<int> to;  // page offset; none when it holds no integer
    // The whole second this record applies at; none for 0, below 0 or a fraction.
    std::optional<qint64> second() const;
};

class CueFile {
public:
    // The largest cue file read (bytes).
    static constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;

    // The records of a cue file's text, in file order; empty for anything
    // that is not such a file.
    static QList<PageTurnCue> parse(const QByteArray& json);
    // Reads `relative` inside the issue folder; a name leading out of it, a
    // missing, unreadable or oversized file gives no cues.
    static QList<PageTurnCue> read(const QString& pubFolder, const QString& relative);
    // The offset of the first record for that whole second, if any applies.
    static std::optional<int> pageFor(const QList<PageTurnCue>& cues, qint64 second);
};
