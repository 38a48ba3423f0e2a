#pragma once
// A toggle switch: a checkable button drawn as a track with a sliding thumb
// and a text for each side, by a ToggleSwitchSkin that may be replaced.
#include <QAbstractButton>
#include <memory>

class ToggleSwitch;

class ToggleSwitchSkin {
public:
    virtual ~ToggleSwitchSkin() = default;
    // The texts written on the track while on (selected) and off.
    virtual QString selectedLabel() const { return QStringLiteral("ON"); }
    virtual QString unselectedLabel() const { return QStringLiteral("OFF"); }
    virtual void paint(QPainter& painter, const ToggleSwitch& toggle);
};

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    ~ToggleSwitch() override;

    void setSkin(std::unique_ptr<ToggleSwitchSkin> skin);
    ToggleSwitchSkin* skin() const { return m_skin.get(); }
    // The text the skin writes now (on or off).
    QString currentLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::unique_ptr<ToggleSwitchSkin> m_skin;
};
