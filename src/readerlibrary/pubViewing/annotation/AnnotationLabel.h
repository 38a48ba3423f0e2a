#pragma once
// One text or symbol label of an annotation layer, with a padding of 20 on
// every side. Its text lies on a nearly opaque white plate, drawn in its
// colour darkened as far as needed to read on the plate (a contrast of at
// least 4.5:1); while selected the plate has a frame of the label's colour,
// half transparent. The stored colour stays as chosen. The layer decides
// what presses, moves and double taps do.
#include <QColor>
#include <QFont>
#include <QGraphicsObject>

class AnnotationLayer;

class AnnotationLabel : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr int PADDING = 20;

    AnnotationLabel(AnnotationLayer* layer, QString uid);

    AnnotationLayer* layer() const { return m_layer; }
    const QString& uid() const { return m_uid; }
    QString text() const { return m_text; }
    void setText(const QString& text);
    quint32 color() const { return m_color; }
    void setColor(quint32 rgb);
    double fontSize() const { return m_font.pixelSize() > 0 ? m_fontSize : 0; }
    void setFontSize(double px);
    QString fontFamily() const { return m_font.family(); }
    void setFontFamily(const QString& family);
    bool isSymbol() const { return m_isSymbol; }
    void setSymbol(bool v) { m_isSymbol = v; }
    bool isSelected() const { return m_selected; }
    void setSelectedLook(bool selected);
    // The alpha of the selection frame in the label's colour: 0, or 0.5 while selected.
    double backgroundAlpha() const { return m_selected ? 0.5 : 0; }
    // The colour the text is drawn in, and the plate beneath it.
    QColor textColor() const;
    static QColor plateColor();
    QSizeF size() const { return boundingRect().size(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

private:
    AnnotationLayer* m_layer;
    QString m_uid;
    QString m_text;
    quint32 m_color = 0xFF0000;
    double m_fontSize = 14;
    QFont m_font;
    bool m_isSymbol = false;
    bool m_selected = false;
};
