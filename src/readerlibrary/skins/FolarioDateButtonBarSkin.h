#pragma once
// The segmented bar of the store's date navigation (a row of month names):
// the first segment, the segments between and the last each have their skin.
// A selected segment is filled and its label white; an unselected disabled
// segment is drawn at half opacity with a black label. Hovering and pressing
// change nothing. A disabled bar is drawn at alpha 0.5 as a whole.
//
// The segment buttons' "cornerRadius" (a widget property) rounds the first and
// the last segment, read at every layout pass; the middle segments keep their
// own corners.
#include "platform/ui/Skin.h"
#include "platform/ui/TabBar.h"

class FolarioDateButtonBarSkin : public TabBarSkin {
public:
    FolarioDateButtonBarSkin();
    void drawBackground(QPainter& painter, const QSize& size) override;
};

class FolarioDateButtonBarSegmentSkin : public ButtonBarButtonSkin {
public:
    static constexpr quint32 LABEL_COLOR = 0x424242;
    static constexpr quint32 SELECTED_LABEL_COLOR = 0xFFFFFF;
    static constexpr quint32 DISABLED_LABEL_COLOR = 0x000000;
    static constexpr quint32 FILL_COLOR = 0x2297F4;
    static constexpr quint32 CHROME_COLOR = 0xE0E0E0;
    static constexpr int DEFAULT_CORNER_RADIUS = 2;

    // A segment is never laid out smaller, however narrow the bar.
    QSize minimumSize() const override { return {21, 31}; }
    double cornerRadius() const { return m_cornerRadius; }
    bool fillShown() const;
    quint32 labelColor() const;
    double segmentAlpha() const;

    void paint(QPainter& p, const QRect& rect) override;

protected:
    explicit FolarioDateButtonBarSegmentSkin(bool followsCornerRadius) : m_follows(followsCornerRadius) {}

private:
    bool m_follows;
    double m_cornerRadius = DEFAULT_CORNER_RADIUS;
};

class FolarioDateButtonBarFirstButtonSkin : public FolarioDateButtonBarSegmentSkin {
public:
    FolarioDateButtonBarFirstButtonSkin() : FolarioDateButtonBarSegmentSkin(true) {}
};
class FolarioDateButtonBarMiddleButtonSkin : public FolarioDateButtonBarSegmentSkin {
public:
    FolarioDateButtonBarMiddleButtonSkin() : FolarioDateButtonBarSegmentSkin(false) {}
};
class FolarioDateButtonBarLastButtonSkin : public FolarioDateButtonBarSegmentSkin {
public:
    FolarioDateButtonBarLastButtonSkin() : FolarioDateButtonBarSegmentSkin(true) {}
};
