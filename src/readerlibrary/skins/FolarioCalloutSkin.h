#pragma once
// The look of the reader's callouts: a flat background, a 5-px border in the
// theme's surface colour (read when the skin is made), a drop shadow and the
// reader's own arrow, FolarioCalloutArrow, drawn above everything else of the
// callout. The arrow's size follows the application's DPI setting.
//
//   auto* c = new Callout;
//   FolarioCalloutSkin::apply(c);      // before it opens
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

class Callout;

// The arrow of a callout: a triangle with a 1-px border in the surface colour
// and a flat fill, its base flush with the callout (no gap).
class FolarioCalloutArrow : public QWidget {
    Q_OBJECT
public:
    explicit FolarioCalloutArrow(QWidget* parent = nullptr);
    quint32 borderColor;
    int borderThickness = 1;
    int gap = 0;
    quint32 fillColor = 0;
    bool pointsUp = true;

protected:
    void paintEvent(QPaintEvent*) override;
};

class FolarioCalloutSkin : public QObject {
    Q_OBJECT
public:
    // Gives the callout this look; the skin lives as long as the callout.
    static FolarioCalloutSkin* apply(Callout* callout);
    // Arrow width and height in px at the application's DPI setting.
    static QSize arrowSize(int applicationDpi);

    static constexpr int BORDER_THICKNESS = 5;
    static constexpr int FRAME_THICKNESS = 0;
    const bool contentBackgroundInsetShading = false;
    const bool dropShadowVisible = true;
    const bool useBackgroundGradient = false;
    quint32 borderColor() const { return m_borderColor; }
    FolarioCalloutArrow* arrow() const { return m_arrow; }
    // The rectangle of the body (the callout without its arrow).
    QRect bodyRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FolarioCalloutSkin(Callout* callout);
    void place();
    Callout* m_callout;
    quint32 m_borderColor;
    QWidget* m_border;
    FolarioCalloutArrow* m_arrow;
};
