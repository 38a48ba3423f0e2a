#pragma once
// The tab bar of a tabbed navigator: one ButtonBarButton per tab, laid out
// side by side, drawn by a TabBarSkin that also makes the buttons' skins
// (one factory for the first tab, one for the middle ones, one for the last).
#include "platform/ui/ButtonBarButton.h"
#include "platform/core/Signal.h"
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class TabBarSkin {
public:
    using ButtonSkinFactory = std::function<std::unique_ptr<ButtonBarButtonSkin>()>;
    virtual ~TabBarSkin() = default;

    // The skin of the tab at index of count tabs: a single tab and the first
    // take the first factory, the last the last one, the others the middle one.
    std::unique_ptr<ButtonBarButtonSkin> makeButtonSkin(int index, int count) const;
    // Background of the bar, painted below the buttons. size and the painter's
    // origin are those of the bar's top edge, below the rows above it.
    virtual void drawBackground(QPainter& painter, const QSize& size);

    ButtonSkinFactory firstButton, middleButton, lastButton;
    quint32 backgroundColor = 0x424242;
    // Pixel rows just above the bar's top edge that drawBackground() paints
    // (at y -1, -2 ...), such as a line along the top. The TabBar widget keeps
    // them above its buttons.
    int rowsAboveTop = 0;
};

class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);
    ~TabBar() override;

    // Replaces the skin and re-skins every tab.
    void setSkin(std::unique_ptr<TabBarSkin> skin);
    TabBarSkin* skin() const { return m_skin.get(); }

    void setTabs(const QList<std::pair<QString, MultiDpiImageSource*>>& tabs);
    int count() const { return int(m_buttons.size()); }
    // Changes one tab's label (kept when the tabs are rebuilt for a new skin).
    void setTabText(int index, const QString& text);
    ButtonBarButton* button(int index) const { return m_buttons.value(index); }

    int selectedIndex() const { return m_selected; }
    // Selects a tab; announces `changing` (old, new) when the selection changes.
    void setSelectedIndex(int index);

    // Dispatched after the selection changed, by the user or in code.
    Signal<int, int> selectionChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    std::unique_ptr<TabBarSkin> m_skin;
    QList<std::pair<QString, MultiDpiImageSource*>> m_tabs;
    QList<ButtonBarButton*> m_buttons;
    int m_selected = -1;
};
