#pragma once
// A button of a button bar (a tab of a tab bar), drawn entirely by its skin.
// Its state name follows hover, press, enabled and selection.
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/ui/Skin.h"
#include <QAbstractButton>
#include <memory>

class ButtonBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ButtonBarButton(std::unique_ptr<ButtonBarButtonSkin> skin, QWidget* parent = nullptr);
    ~ButtonBarButton() override;

    ButtonBarButtonSkin* skin() const { return m_skin.get(); }

    void setIconSource(MultiDpiImageSource* source);
    MultiDpiImageSource* iconSource() const { return m_iconSource; }
    const QImage* iconImage() const;

    // The "color" style of the label, 0xRRGGBB; set by the skin.
    quint32 labelColor() const { return m_labelColor; }
    void setLabelColor(quint32 rgb);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool s);

    // "up", "over", "down", "disabled", optionally followed by "AndSelected".
    QString stateName() const;

    QSize sizeHint() const override;
    // The skin's minimum size.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void nextCheckState() override {}

private:
    void updateState();
    std::unique_ptr<ButtonBarButtonSkin> m_skin;
    MultiDpiImageSource* m_iconSource = nullptr;
    int m_iconListener = 0;
    quint32 m_labelColor = 0xFFFFFF;
    bool m_hovered = false;
};
