/*
 * Builds a row of buttons from the stored tab list and keeps one of them selected. A new skin or
 * tab list goes through rebuild(), which deletes the buttons and makes them again from the list.
 * Clicks and calls from code both end in setSelectedIndex(), which announces the change.
 */
#include "platform/ui/TabBar.h"
#include "platform/ui/Density.h"
#include <QHBoxLayout>
#include <QPainter>

std::unique_ptr<ButtonBarButtonSkin> TabBarSkin::makeButtonSkin(int index, int count) const {
    const ButtonSkinFactory* f = &middleButton;
    if (index == 0) f = &firstButton;
    else if (index == count - 1) f = &lastButton;
    // A factory that was never set gives the plain default skin.
    if (*f) return (*f)();
    return std::make_unique<ButtonBarButtonSkin>();
}

void TabBarSkin::drawBackground(QPainter& p, const QSize& size) {
    p.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(backgroundColor));
}

TabBar::TabBar(QWidget* parent) : QWidget(parent), m_skin(std::make_unique<TabBarSkin>()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TabBar::~TabBar() = default;

void TabBar::setSkin(std::unique_ptr<TabBarSkin> skin) {
    m_skin = skin ? std::move(skin) : std::make_unique<TabBarSkin>();
    rebuild();
}

void TabBar::setTabs(const QList<std::pair<QString, MultiDpiImageSource*>>& tabs) {
    m_tabs = tabs;
    // The selected index is kept while it still fits: with index 4 and three new tabs it becomes
    // 0, with no tabs -1. This adjustment does not dispatch selectionChanged.
    if (m_selected >= m_tabs.size()) m_selected = m_tabs.isEmpty() ? -1 : 0;
    if (m_selected < 0 && !m_tabs.isEmpty()) m_selected = 0;
    rebuild();
}

void TabBar::setTabText(int index, const QString& text) {
    if (index < 0 || index >= m_tabs.size()) return;
    m_tabs[index].first = text;
    if (auto* b = button(index)) b->setText(text);
}

void TabBar::rebuild() {
    layout()->setContentsMargins(0, m_skin->rowsAboveTop, 0, 0);
    updateGeometry();
    // Pointers obtained from button() end here; fetch them again after a rebuild.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const int n = int(m_tabs.size());
    for (int i = 0; i < n; ++i) {
        auto* b = new ButtonBarButton(m_skin->makeButtonSkin(i, n), this);
        b->setText(m_tabs[i].first);
        b->setIconSource(m_tabs[i].second);
        b->setSelected(i == m_selected);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            setSelectedIndex(i);
            // A click on the selected tab makes setSelectedIndex() return early, so the button's
            // state is set again here. The button is looked up anew because a listener may have
            // rebuilt the tabs.
            if (auto* btn = button(i)) btn->setSelected(i == m_selected);
        });
        layout()->addWidget(b);
        m_buttons.append(b);
    }
    update();
}

void TabBar::setSelectedIndex(int index) {
    if (index < 0 || index >= count() || index == m_selected) return;
    const int old = m_selected;
    m_selected = index;
    for (int i = 0; i < count(); ++i) m_buttons[i]->setSelected(i == index);
    selectionChanged.dispatch(old, index);
}

QSize TabBar::sizeHint() const { return QSize(Density::px(320), Density::px(56) + m_skin->rowsAboveTop); }

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int above = m_skin->rowsAboveTop;
    // Moves the origin to the bar's top edge: with two rows above, y -1 and -2 land on widget rows
    // 1 and 0.
    p.translate(0, above);
    m_skin->drawBackground(p, QSize(width(), height() - above));
}
