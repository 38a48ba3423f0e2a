#pragma once
// A push button whose whole face is drawn by a PictureSkin: the button tells
// the skin its state ("up", "over", "down", "disabled") and completes the
// skin's creation when it is first shown, so the skin reads the text colour
// of the container the button sits in. A skin given while the button is shown
// completes at once.
#include "readerlibrary/skins/PictureSkin.h"
#include <QAbstractButton>
#include <memory>

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);
    ~PictureButton() override;

    PictureSkin* skin() const { return m_skin.get(); }
    // Replaces the skin; the old one is discarded.
    void setSkin(std::unique_ptr<PictureSkin> skin);

    QString stateName() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void updateState();

private:
    void completeSkin();
    std::unique_ptr<PictureSkin> m_skin;
    bool m_shown = false;
};
