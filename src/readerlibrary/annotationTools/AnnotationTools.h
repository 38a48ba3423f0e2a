#pragma once
// Every annotation tool of the reader, in one list: its identifier (the
// current tool in AP and the tool of a stored stroke record), its glyph in
// the icon font, whether it draws strokes or places text, how its strokes
// look on the page and in the exported file, which AP settings hold its
// colour and size, and what the tools callout and its settings panel show.
// The tool bar, the tools callout, the settings panel, the annotation layer
// and the annotation file all read this list; a new tool is one entry in
// AnnotationTools.cpp.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

struct AnnotationTool {
    enum class Family { Stroke, Text };
    // What the settings panel shows for the tool.
    enum class Detail {
        None,          // nothing
        StrokeSample,  // a sample dot, a size slider and the palette (when there is one)
        TextSample,    // a sample text, the three text sizes and the palette
    };

    QString id;
    QChar glyph;
    Family family = Family::Stroke;
    // Place in the tools callout's list; -1: the callout does not offer it.
    int calloutOrder = -1;

    // Strokes on the page: pen cap and join, opacity, and whether the stroke
    // takes ink away instead of adding it. A tap without a move leaves a dot
    // only where tapMakesDot is set; otherwise it leaves nothing.
    Qt::PenCapStyle cap = Qt::SquareCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double alpha = 1;
    bool erases = false;
    bool tapMakesDot = false;
    // The record's "type" in the exported file (read without regard to
    // case), and a stroke's "line_alpha" text there.
    QString fileType;
    QString exportAlpha = QStringLiteral("1");

    // Text tools: whether a tap places a symbol rather than free text.
    bool placesSymbol = false;

    // The names of the AP settings holding the tool's colour and size
    // (empty: the tool has none), and the colours its panel offers.
    QString colorSetting;
    QString sizeSetting;
    QList<quint32> palette;

    // The settings panel: its kind, and the sample's opacity and colour (a
    // fixed colour, or -1 for the tool's own).
    Detail detail = Detail::None;
    double sampleAlpha = 1;
    qint64 sampleColor = -1;

    bool drawsStrokes() const { return family == Family::Stroke; }
};

namespace AnnotationTools {

inline const QString HIGHLIGHTER = QStringLiteral("HIGHLIGHTER");
inline const QString PEN = QStringLiteral("PEN");
inline const QString ERASER = QStringLiteral("ERASER");
inline const QString FREETEXT = QStringLiteral("FREETEXT");
inline const QString SYMBOL = QStringLiteral("SYMBOL");

// All tools, in the order the tool bar knows them: the stroke tools first.
const QList<AnnotationTool>& all();
// The tool with this identifier; nullptr for none.
const AnnotationTool* find(const QString& id);
// The tool with this identifier, or for an unknown one a plain stroke
// (opaque, square caps) so that a stored record of it still draws.
const AnnotationTool& strokeStyle(const QString& id);
// The identifiers of one family, in list order.
QStringList ids(AnnotationTool::Family family);
// The tools the tools callout offers, in its order.
QStringList calloutTools();
// The tool whose "type" in the exported file this is, in any case; nullptr for none.
const AnnotationTool* findByFileType(const QString& type);
// The tool's glyph; a null character for an unknown tool.
QChar glyphOf(const QString& id);

}  // namespace AnnotationTools
