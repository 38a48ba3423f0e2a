#pragma once
// A popup anchored to a control, with an arrow pointing at it. It opens
// below the control when there is room, else above it, centred on the
// control and kept within the stage; it closes on a press outside it.
//
//   auto* c = new Callout;
//   c->setContent(new MySettingsPanel);
//   c->openAnchored(button);
#include "platform/ui/Popup.h"

class Callout : public Popup {
    Q_OBJECT
public:
    enum class ArrowSide { Top, Bottom };

    explicit Callout(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void openAnchored(QWidget* anchor, bool modal = false);
    QWidget* anchor() const { return m_anchor; }
    // Places the callout again next to its anchor.
    void updatePosition();

    ArrowSide arrowSide() const { return m_arrowSide; }
    // The arrow's tip, in the callout's coordinates.
    QPoint arrowTip() const;

    quint32 backgroundColor() const { return m_background; }
    void setBackgroundColor(quint32 rgb) { m_background = rgb; update(); }
    int maxWidth() const { return m_maxWidth; }
    void setMaxWidth(int w) { m_maxWidth = w; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void stageResized(const QSize&) override { updatePosition(); }

private:
    int arrowHeight() const;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    ArrowSide m_arrowSide = ArrowSide::Top;
    int m_arrowX = 0;
    quint32 m_background = 0x424242;
    int m_maxWidth = 0;
};
