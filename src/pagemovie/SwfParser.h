#pragma once

#include "pagemovie/SwfMovie.h"
#include "pagemovie/SwfReader.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <unordered_map>

struct SwfLoadResult {
    SwfMoviePtr movie;  // null on failure
    QString error;      // why the movie could not be loaded
    bool ok() const { return movie != nullptr; }
};

// Builds an SwfMovie from the bytes of a movie file (any of the three
// compressions). Damaged tags are skipped and noted in the movie's
// warnings; a file that is not a movie, is truncated or too large gives
// an error text instead.
class SwfParser {
public:
    static SwfLoadResult parse(const QByteArray& file);
    // The error text of a load that ran out of memory.
    static QString outOfMemoryText();

    // What the shapes and glyphs of one movie have used of their limits.
    struct ShapeBudget {
        qint64 edges = 0;
        qint64 styles = 0;
        bool exhausted = false;  // set once a shape or glyph was cut short by a limit
    };

    // Shape records of a glyph (DefineFont tags) as a filled outline.
    static QPainterPath parseGlyph(SwfReader& r, ShapeBudget& budget);

private:
    // The display list under construction for one timeline.
    struct TimelineBuilder {
        std::map<quint16, SwfDisplayObject> list;
        SwfTimeline timeline;
        bool dirty = false;
    };

    explicit SwfParser(SwfMovie* movie) : m_movie(movie) {}
    static SwfLoadResult parseUnguarded(const QByteArray& file);

    // Returns false when the tag stream ended inside a tag.
    bool readTags(SwfReader& r, TimelineBuilder& tl, bool insideSprite, bool* sawEnd);
    void handleTag(int code, SwfReader& body, TimelineBuilder& tl, bool insideSprite);
    void warn(const QString& text);
    void addCharacter(const std::shared_ptr<SwfCharacter>& c);

    void showFrame(TimelineBuilder& tl);
    void finishTimeline(TimelineBuilder& tl);
    void placeObject1(SwfReader& r, TimelineBuilder& tl);
    void placeObject23(SwfReader& r, TimelineBuilder& tl, bool v3);
    static bool skipFilters(SwfReader& r);

    void defineShape(SwfReader& r, int version);
    void defineBitsJpeg(SwfReader& r, int code);
    void defineBitsLossless(SwfReader& r, bool withAlpha);
    bool reserveBitmap(qint64 w, qint64 h);
    void registerFont(const std::shared_ptr<SwfFont>& font);
    void defineFont1(SwfReader& r);
    void defineFont23(SwfReader& r, bool v3);
    void defineFontInfo(SwfReader& r, bool v2);
    void defineText(SwfReader& r, bool v2);
    void defineEditText(SwfReader& r);
    void defineSprite(SwfReader& r);
    void layoutEmbeddedText(SwfEditText& t, const std::shared_ptr<const SwfFont>& font);
    QString decodeText(const QByteArray& bytes) const;

    SwfMovie* m_movie;
    QByteArray m_jpegTables;
    std::unordered_map<quint16, std::shared_ptr<SwfFont>> m_fonts;
    qint64 m_displayEntries = 0;
    qint64 m_bitmapPixels = 0;
    qint64 m_glyphElements = 0;
    ShapeBudget m_shapeBudget;
    bool m_shapeBudgetWarned = false;
    int m_spriteDepth = 0;
};
