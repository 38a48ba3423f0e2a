#pragma once
// A border picture of a skin: a built-in SVG picture ("FolarioButtonBarFirstButton_up")
// stretched over the whole control. The parsed picture is shared by every
// instance of the same name.
#include <QRgb>
#include <QString>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

class BorderPicture {
public:
    explicit BorderPicture(const QString& name);
    const QString& name() const { return m_name; }
    bool isValid() const;
    void draw(QPainter& painter, const QRectF& rect) const;
    // The colour the picture shows at a point given as fractions (0..1) of
    // its width and height, as drawn at its own size (opaque black when the
    // picture is missing).
    QRgb colourAt(double fx, double fy) const;

private:
    QString m_name;
    std::shared_ptr<QSvgRenderer> m_renderer;
};
