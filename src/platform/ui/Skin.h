#pragma once
// A control's look, kept apart from the control. A skin has named states
// ("up", "down", "upAndSelected" ...); the control tells it the current state
// and the skin paints the host for that state. A skin chooses its pictures
// and colours when it is made.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

class Skin {
public:
    virtual ~Skin() = default;

    QWidget* host() const { return m_host; }
    void attach(QWidget* host) { m_host = host; }

    const QString& currentState() const { return m_state; }
    // Changes the state; commitCurrentState() runs only for a real change.
    void setCurrentState(const QString& state);

    // Called after each state change, before the host repaints.
    virtual void commitCurrentState() {}
    // Paints the host for the current state into rect (the host's rect).
    virtual void paint(QPainter& painter, const QRect& rect) = 0;

private:
    QPointer<QWidget> m_host;
    QString m_state;
};

// The skin of a button of a button bar (a tab): one border picture behind the
// button's icon and label. States: "up", "over", "down", "disabled" and the
// same names followed by "AndSelected".
class ButtonBarButtonSkin : public Skin {
public:
    static bool isSelectedState(const QString& s) { return s.contains(QStringLiteral("Selected")); }
    static bool isDownState(const QString& s) { return s.contains(QStringLiteral("down")); }

    // Border behind icon and label; the default fills nothing.
    virtual void drawBorder(QPainter& painter, const QRect& rect);
    // The smallest size of the button in layout pixels: layouts never make
    // the button smaller. None by default.
    virtual QSize minimumSize() const { return {0, 0}; }
    void paint(QPainter& painter, const QRect& rect) override;
};
