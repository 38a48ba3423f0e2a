/*
 * Stacks the navigators above a tab bar and serves as the stage for popups. A tab change arrives
 * from the bar's signal, which switches the page and moves the active mark from the old navigator
 * to the new one. start() puts up the splash, leaves the start-up signals until after the first
 * frame, and removes the splash once its minimum time is over. Key presses come in through an
 * application-wide filter and go to the stage listeners first; the back key then passes to popups,
 * the active view and its navigator.
 */
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/PopUpManager.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include "platform/ui/FirstFrame.h"
#include <QVBoxLayout>
#include "platform/ui/Density.h"

namespace {
// Becomes null by itself when the application widget is destroyed; the one constructed last is the
// instance.
QPointer<TabbedViewNavigatorApplication> g_instance;
}

TabbedViewNavigatorApplication::TabbedViewNavigatorApplication(QWidget* parent) : QWidget(parent) {
    g_instance = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_tabBar = new TabBar(this);
    m_tabBar->setFixedHeight(Density::px(56));
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_tabBar);
    m_tabBar->selectionChanged.add([this](int o, int n) { onTabChanged(o, n); }, this);
    PopUpManager::setStage(this);
    // Installed on the application, the filter sees events of other windows too, so eventFilter()
    // has to sort them out.
    qApp->installEventFilter(this);
}

TabbedViewNavigatorApplication::~TabbedViewNavigatorApplication() {
    // Another widget may have become the stage since; it must stay in place.
    if (PopUpManager::stage() == this) PopUpManager::setStage(nullptr);
}

TabbedViewNavigatorApplication* TabbedViewNavigatorApplication::instance() { return g_instance; }

void TabbedViewNavigatorApplication::addNavigator(ViewNavigator* nav) {
    m_navigators.append(nav);
    m_stack->addWidget(nav);
    // The first navigator is activated by hand: setTabs() moves the selection from -1 to 0 without
    // a signal, so onTabChanged() does not run for it.
    nav->setNavigatorActive(m_navigators.size() == 1);
    nav->activeViewChanged.add([this, nav](View*) {
        // Views changing in a hidden navigator must not affect the bar; their wish is read when
        // that tab is selected.
        if (nav == activeNavigator()) updateTabBarVisibility();
    }, this);
    QList<std::pair<QString, MultiDpiImageSource*>> tabs;
    for (auto* n : m_navigators) tabs.append({n->label(), n->icon()});
    m_tabBar->setTabs(tabs);
    m_stack->setCurrentIndex(m_tabBar->selectedIndex());
    updateTabBarVisibility();
}

ViewNavigator* TabbedViewNavigatorApplication::activeNavigator() const { return m_navigators.value(selectedIndex()); }

int TabbedViewNavigatorApplication::selectedIndex() const { return m_tabBar->selectedIndex(); }

void TabbedViewNavigatorApplication::setSelectedIndex(int index) { m_tabBar->setSelectedIndex(index); }

void TabbedViewNavigatorApplication::onTabChanged(int oldIndex, int newIndex) {
    // value() yields null for an index out of range, such as an old index of -1.
    if (auto* old = m_navigators.value(oldIndex)) old->setNavigatorActive(false);
    m_stack->setCurrentIndex(newIndex);
    if (auto* now = m_navigators.value(newIndex)) now->setNavigatorActive(true);
    updateTabBarVisibility();
}

// isHidden() reflects the bar's own setting, so the answer is right even before the window is
// shown, when isVisible() would be false.
bool TabbedViewNavigatorApplication::isTabBarVisible() const { return !m_tabBar->isHidden(); }

void TabbedViewNavigatorApplication::setTabBarVisible(bool visible) {
    m_tabBarWanted = visible;
    updateTabBarVisibility();
}

void TabbedViewNavigatorApplication::updateTabBarVisibility() {
    // The bar shows only if the application wants it and the active view does not object; without
    // an active view the first condition decides.
    bool show = m_tabBarWanted;
    if (auto* nav = activeNavigator())
        if (auto* v = nav->activeView()) show = show && v->tabBarVisible();
    m_tabBar->setVisible(show);
}

void TabbedViewNavigatorApplication::setSplash(std::unique_ptr<SplashImageChooser> chooser, int minimumMs) {
    m_chooser = std::move(chooser);
    m_splashMinimum = minimumMs;
}

void TabbedViewNavigatorApplication::start() {
    if (m_started) return;
    m_started = true;
    QImage picture;
    if (m_chooser) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Turns the screen's logical size into physical pixels: 400x800 at ratio 2 gives 800x1600,
        // so the chooser gets aspect ratio 2.0 and resolution 1600.
        const QSize pixels = screen ? screen->size() * screen->devicePixelRatio() : size();
        const int longSide = qMax(pixels.width(), pixels.height());
        // At least 1, so an empty size cannot cause a division by zero.
        const int shortSide = qMax(1, qMin(pixels.width(), pixels.height()));
        const int dpi = screen ? int(screen->physicalDotsPerInch()) : 160;
        picture = m_chooser->choose(double(longSide) / shortSide, dpi, longSide);
    }
    m_splash = new SplashScreen(picture, this);
    m_splash->setGeometry(rect());
    m_splash->show();
    m_splash->raise();
    // The clock starts with the splash, so time spent in the start-up steps counts towards the
    // minimum.
    m_splashClock.start();
    show();
    // The start-up steps run once the splash is on screen: until then they
    // would hold up the window's first frame.
    FirstFrame::hold();
    FirstFrame::watch(this);
    FirstFrame::later(this, [this] { runStartup(); });
}

void TabbedViewNavigatorApplication::runStartup() {
    // Listeners rely on this order, from preinitialize to applicationComplete.
    for (Signal<>* step : {&preinitialize, &initialize, &creationComplete, &addedToStage, &applicationComplete})
        GuardedApplication::runGuarded([step] { step->dispatch(); });
    // With a minimum of 2000 ms and 500 ms already gone, 1500 remain; once the minimum has passed
    // the wait is 0 and the splash goes on a later pass of the event loop.
    const qint64 left = qMax<qint64>(0, m_splashMinimum - m_splashClock.elapsed());
    QTimer::singleShot(int(left), this, [this] { removeSplash(); });
}

void TabbedViewNavigatorApplication::removeSplash() {
    if (!m_splash) return;
    // Never earlier than the minimum time, even if a timer fires early.
    const qint64 left = m_splashMinimum - m_splashClock.elapsed();
    if (left > 0) {
        QTimer::singleShot(int(left), this, [this] { removeSplash(); });
        return;
    }
    m_splash->hide();
    m_splash->deleteLater();
    // Cleared before the dispatch, so a further call returns at the first check and splashRemoved
    // is not sent twice.
    m_splash = nullptr;
    splashRemoved.dispatch();
}

void TabbedViewNavigatorApplication::setStageQuality(const QString& quality) {
    m_quality = quality.toLower();
    update();
}

void TabbedViewNavigatorApplication::setAspectRatio(AspectRatio ratio) {
    m_aspectRatio = ratio;
    const QSize s = size();
    // The sides are swapped only when the present shape contradicts the ratio: 800x600 becomes
    // 600x800 for Portrait, while a square stays as it is.
    if (ratio == AspectRatio::Portrait && s.width() > s.height()) resize(s.height(), s.width());
    else if (ratio == AspectRatio::Landscape && s.height() > s.width()) resize(s.height(), s.width());
}

bool TabbedViewNavigatorApplication::handleBackKey() {
    if (PopUpManager::handleBackKey()) return true;
    ViewNavigator* nav = activeNavigator();
    if (!nav) return false;
    // The view is asked before anything is popped, so it can use the key itself.
    if (View* v = nav->activeView(); v && v->backKeyPressed()) return true;
    // The last view is never popped; false then tells the caller that the key was not used.
    if (nav->length() > 1) {
        nav->popView();
        return true;
    }
    return false;
}

void TabbedViewNavigatorApplication::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The splash is not in the layout, so it has to be resized by hand.
    if (m_splash) m_splash->setGeometry(rect());
    stageResized.dispatch(size());
}

bool TabbedViewNavigatorApplication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != window()) return false;
    // Key events travel from the focus widget up its parents; take the first delivery only.
    if (!w->hasFocus() && w != QApplication::focusWidget() && QApplication::focusWidget()) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The accepted flag carries the listeners' answer. Key events start out accepted, so it is
    // cleared first; a listener that calls accept() takes the key and ends its delivery. The flag
    // is set again afterwards for normal handling.
    ke->setAccepted(false);
    stageKeyDown.dispatch(ke);
    const bool taken = ke->isAccepted();
    ke->setAccepted(true);
    if (taken) return true;
    if (ke->key() == Qt::Key_Back || ke->key() == Qt::Key_Escape) return handleBackKey();
    return false;
}
