/*
 * Builds the tool list once and answers every lookup from it by linear search. makeList fills in
 * the descriptions, all() holds them for the life of the process, and the other functions select
 * by identifier, family, callout place or file type. The pointers and references handed out point
 * into that constant list or to a static default, so callers may keep them but do not own them.
 */
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include <algorithm>
#include "readerlibrary/annotationTools/AnnotationColors.h"

namespace AnnotationTools {

namespace {
// Sets just the fields that differ from the struct's defaults, so changing a default in the header
// also changes the tools that leave it alone here.
QList<AnnotationTool> makeList() {
    AnnotationTool highlighter;
    highlighter.id = HIGHLIGHTER;
    highlighter.fileType = QStringLiteral("highlighter");
    highlighter.glyph = QChar(0xF1FC);
    highlighter.calloutOrder = 1;
    highlighter.alpha = 0.35;
    // The same opacity as alpha, but kept as its own text for the file; the two are not derived
    // from each other, so a change to one needs the other.
    highlighter.exportAlpha = QStringLiteral(".35");
    highlighter.colorSetting = QStringLiteral("currentHighlighterColor");
    highlighter.sizeSetting = QStringLiteral("currentHighlighterSize");
    highlighter.palette = HighlighterColor::getAll();
    highlighter.detail = AnnotationTool::Detail::StrokeSample;
    highlighter.sampleAlpha = 0.5;

    AnnotationTool pen;
    pen.id = PEN;
    pen.fileType = QStringLiteral("pen");
    pen.glyph = QChar(0xF040);
    pen.calloutOrder = 2;
    pen.cap = Qt::RoundCap;
    pen.join = Qt::RoundJoin;
    // Without this flag a tap that does not move would leave nothing, as with the highlighter and
    // the eraser.
    pen.tapMakesDot = true;
    pen.colorSetting = QStringLiteral("currentPenColor");
    pen.sizeSetting = QStringLiteral("currentPenSize");
    pen.palette = PenColor::getAll();
    pen.detail = AnnotationTool::Detail::StrokeSample;

    AnnotationTool eraser;
    eraser.id = ERASER;
    eraser.fileType = QStringLiteral("eraser");
    eraser.glyph = QChar(0xF12D);
    eraser.calloutOrder = 3;
    eraser.erases = true;
    // Differs from alpha, which stays 1: on the page the eraser works through the erases flag, not
    // through its opacity.
    eraser.exportAlpha = QStringLiteral("0");
    eraser.sizeSetting = QStringLiteral("currentEraserSize");
    eraser.detail = AnnotationTool::Detail::StrokeSample;
    // The eraser has no colour setting and no palette to take a sample colour from, hence a fixed
    // one.
    eraser.sampleColor = 0xF9F9F9;

    AnnotationTool freeText;
    freeText.id = FREETEXT;
    freeText.fileType = QStringLiteral("text");
    freeText.glyph = QChar(0xF031);
    freeText.family = AnnotationTool::Family::Text;
    // Puts free text first in the callout although it is fourth in the list.
    freeText.calloutOrder = 0;
    freeText.colorSetting = QStringLiteral("currentFreeTextColor");
    freeText.sizeSetting = QStringLiteral("textSize");
    freeText.palette = PenColor::getAll();  // free text offers the pen's colours
    freeText.detail = AnnotationTool::Detail::TextSample;

    // Keeps calloutOrder at -1, so calloutTools leaves it out, and has no colour or size setting.
    AnnotationTool symbol;
    symbol.id = SYMBOL;
    symbol.fileType = QStringLiteral("symbol");
    symbol.glyph = QChar(0xF069);
    symbol.family = AnnotationTool::Family::Text;
    symbol.placesSymbol = true;

    return {highlighter, pen, eraser, freeText, symbol};
}
}  // namespace

const QList<AnnotationTool>& all() {
    static const QList<AnnotationTool> tools = makeList();
    return tools;
}

const AnnotationTool* find(const QString& id) {
    for (const AnnotationTool& t : all())
        if (t.id == id) return &t;
    return nullptr;
}

const AnnotationTool& strokeStyle(const QString& id) {
    // A default-constructed tool: stroke family, alpha 1, square cap, no erasing. Its id is empty,
    // so the result does not tell the caller which unknown tool was asked for.
    static const AnnotationTool plain;
    const AnnotationTool* t = find(id);
    return t ? *t : plain;
}

QStringList ids(AnnotationTool::Family family) {
    QStringList out;
    for (const AnnotationTool& t : all())
        if (t.family == family) out.append(t.id);
    return out;
}

QStringList calloutTools() {
    QList<const AnnotationTool*> offered;
    for (const AnnotationTool& t : all())
        if (t.calloutOrder >= 0) offered.append(&t);
    // Orders by number, not by list position: free text 0, highlighter 1, pen 2, eraser 3. Numbers
    // must differ, because std::sort does not keep the order of equal ones.
    std::sort(offered.begin(), offered.end(),
              [](const AnnotationTool* a, const AnnotationTool* b) { return a->calloutOrder < b->calloutOrder; });
    QStringList out;
    for (const AnnotationTool* t : offered) out.append(t->id);
    return out;
}

const AnnotationTool* findByFileType(const QString& type) {
    // Skipping tools without a file type keeps an empty type from matching one of them.
    for (const AnnotationTool& t : all())
        if (!t.fileType.isEmpty() && t.fileType.toUpper() == type.toUpper()) return &t;
    return nullptr;
}

QChar glyphOf(const QString& id) {
    const AnnotationTool* t = find(id);
    return t ? t->glyph : QChar();
}

}  // namespace AnnotationTools
