#pragma once
// The skins of the application's tab bar. The bar skin makes the first and the
// last tab with FolarioTabBarFirstButtonSkin and the tabs between with
// FolarioTabBarMiddleButtonSkin, and draws a grey line in the pixel row just
// above the bar's top edge (a row the bar keeps above its tabs).
// A button skin draws a border picture chosen by its state and by the theme
// in force when the skin was made, and colours the tab's label: the brand
// colour while selected, the main text colour otherwise.
//
// The first-and-last skin also re-colours its label once when the app
// properties next arrive (AP::appPropertiesUpdated), armed afresh at every
// state commit; the middle skin follows only its own state changes.
#include "platform/ui/Skin.h"
#include "platform/ui/TabBar.h"
#include "readerlibrary/assets/BorderPicture.h"
#include <QPointer>
#include <optional>

class AP;

class FolarioTabBarSkin : public TabBarSkin {
public:
    static constexpr quint32 TOP_LINE_COLOR = 0x989898;
    FolarioTabBarSkin();
    void drawBackground(QPainter& painter, const QSize& size) override;
};

class FolarioTabBarButtonSkinBase : public ButtonBarButtonSkin {
public:
    ~FolarioTabBarButtonSkinBase() override;

    // The picture for the current state.
    const BorderPicture& borderForState() const;
    const BorderPicture& upBorder() const { return m_up; }
    const BorderPicture& downBorder() const { return m_down; }
    const BorderPicture& selectedBorder() const { return m_selected; }
    const BorderPicture& selectedDownBorderSkin() const { return m_selectedDown; }

    // The brand colour as it reads on the face of a tab picture: the
    // selected tab's label and icon.
    static quint32 accentOn(const BorderPicture& face);
    // accentOn the selected tab's picture in the theme now in force.
    static quint32 selectedAccent();

    void commitCurrentState() override;
    void drawBorder(QPainter& painter, const QRect& rect) override;

protected:
    // kind: "First" or "Middle"; the theme is read now.
    FolarioTabBarButtonSkinBase(const QString& kind, bool armsRecolour);
    void applyLabelColor();

private:
    static QString pictureName(const QString& kind, const QString& slot);
    BorderPicture m_up, m_down, m_selected, m_selectedDown;
    bool m_armsRecolour;
    std::optional<int> m_armed;  // the listener id on appPropertiesUpdated
    QPointer<AP> m_armedOn;
};

class FolarioTabBarFirstButtonSkin : public FolarioTabBarButtonSkinBase {
public:
    FolarioTabBarFirstButtonSkin() : FolarioTabBarButtonSkinBase(QStringLiteral("First"), true) {}
};

class FolarioTabBarMiddleButtonSkin : public FolarioTabBarButtonSkinBase {
public:
    FolarioTabBarMiddleButtonSkin() : FolarioTabBarButtonSkinBase(QStringLiteral("Middle"), false) {}
};
