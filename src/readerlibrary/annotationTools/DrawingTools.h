#pragma once
// Identifiers of the annotation tools that draw strokes.
#include <QString>
#include <QStringList>

class DrawingTools {
public:
    static inline const QString HIGHLIGHTER = QStringLiteral("HIGHLIGHTER");
    static inline const QString PEN = QStringLiteral("PEN");
    static inline const QString ERASER = QStringLiteral("ERASER");

    // In the order the tool bar offers them.
    static QStringList getAll() { return {HIGHLIGHTER, PEN, ERASER}; }
};
