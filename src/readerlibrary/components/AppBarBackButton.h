#pragma once
// The back control at the left of the app bar: the back arrow of the picture
// catalogue, tinted, and the localized "general.back" beside it; always
// 82 x 48 and answering taps anywhere in that box. The app bar that holds it
// decides what a tap does (it listens to clicked()).
//
// The tint is an optional colour: no colour leaves the arrow white (or in its
// last tint); any colour, black included, tints the white arrow to it.
#include <QImage>
#include <QWidget>
#include <optional>

class PressFade;
class QLabel;

class AppBarBackButton : public QWidget {
    Q_OBJECT
public:
    explicit AppBarBackButton(QWidget* parent = nullptr);

    std::optional<quint32> color() const { return m_color; }
    // A new colour tints the arrow; no colour keeps the tint it has.
    void setColor(std::optional<quint32> rgb);
    bool showText() const { return m_showText; }
    void setShowText(bool v);

    QLabel* label() const { return m_label; }
    // The alpha the whole button is drawn at (0.5 while pressed).
    double pressedAlpha() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void layoutLabel();
    std::optional<quint32> m_color;
    bool m_showText = true;
    bool m_pressed = false;
    PressFade* m_fade;
    // The arrow as tinted with the current colour; empty until one is set.
    std::optional<quint32> m_tintColor;
    QLabel* m_label;
};
