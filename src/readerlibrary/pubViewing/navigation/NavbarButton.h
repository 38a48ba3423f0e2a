#pragma once
// A button that is one glyph of the icon font: the whole label takes taps,
// with a hand cursor. White by default; without `toggleable` a press colours
// the glyph 0x3498DB until the mouse is released or leaves. With `toggleable`
// there is no press feedback and the owner colours the glyph to show a mode.
//
//   auto* b = new NavbarButton(bar);
//   b->setText(QChar(0xF002));
//   connect(b, &NavbarButton::clicked, ...);
#include <QLabel>

class NavbarButton : public QLabel {
    Q_OBJECT
public:
    static constexpr quint32 PRESSED_COLOR = 0x3498DB;
    static constexpr quint32 DEFAULT_COLOR = 0xFFFFFF;

    explicit NavbarButton(QWidget* parent = nullptr);

    bool toggleable() const { return m_toggleable; }
    void setToggleable(bool v) { m_toggleable = v; }
    int padding() const { return m_padding; }
    void setPadding(int p);
    // True while the glyph wears the pressed colour.
    bool isOn() const { return m_color == PRESSED_COLOR; }

    // While false, taps are ignored (the glyph looks the same).
    bool takesTaps() const { return m_takesTaps; }
    void setTakesTaps(bool v) { m_takesTaps = v; }

    quint32 color() const { return m_color; }
    void setColor(quint32 rgb);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    bool m_toggleable = false;
    bool m_pressed = false;
    bool m_takesTaps = true;
    int m_padding = 16;
    quint32 m_color = DEFAULT_COLOR;
};
