/*
 * Shows a local HTML page in a web view under an app bar, choosing the folder and the file by the
 * view's data. The first arrival on stage picks the page, copying shipped pages into storage if
 * the index is absent. The web view is created on each arrival and dropped on removal, while the
 * chosen address stays, so a returning screen loads the same page again. Between deactivation and
 * activation a snapshot stands in for the live view, which is attached again only after the thaw.
 */
#include "readerlibrary/pubstore/web/HomeView.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include "platform/core/EventDispatcher.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/web/WebView.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
bool isSlideUp(View* v) { return v->navigator() && v->navigator()->context() == QStringLiteral("slideup"); }
}  // namespace

HomeView::HomeView(QWidget* parent) : BaseView(parent) {
    bmi = new WebSnapshot(this);
    // The bar has to exist before the two subscriptions below, since both handlers dereference
    // navbar.
    makeNavbar();
    // The home tab is on screen at start, before the account's theme is
    // applied: its bar is made again in the theme's colours then.
    AccountConfig::applied().add([this](AP*) { applyTheme(); }, this);
    // The screen is made before the reader's language is chosen: its title follows the language.
    ResourceManager::instance().changed.add([this] { updateTitle(); }, this);
}

void HomeView::updateTitle() {
    const bool home = data().toString() == QStringLiteral("home");
    navbar->title.set(RM::s(home ? QStringLiteral("main.tab.home") : QStringLiteral("general.help")));
}

// Also serves to replace an existing bar: title and close button state move to the new one before
// the old one is released.
void HomeView::makeNavbar() {
    AppBar* old = navbar;
    navbar = new AppBar(this);
    listen(
        navbar, AppBar::NAVBUTTON_CLICKED,
        [this](Event& e) {
            e.stopPropagation();
            closeMe();
        },
        this);
    if (old) {
        navbar->title.set(old->title.get());
        navbar->showCloseButton.set(old->showCloseButton.get());
        old->deleteLater();
    }
    // A child widget added to a parent that is already visible stays hidden until shown, which is
    // the case when the theme replaces the bar.
    navbar->show();
    setViewport();
}

void HomeView::applyTheme() {
    // The bar takes its colours when it is made.
    if (!navbar->usesKolwenBackground() && navbar->backgroundColor() != Colors::BACKGROUND_COLOR.get())
        makeNavbar();
    update();
}

HomeView::~HomeView() = default;

QString HomeView::folder() const {
    const bool help = data().toString() == QStringLiteral("help");
    const QString path = Runtime::storagePath(help ? QStringLiteral("help") : QStringLiteral("homepage"));
    QDir().mkpath(path);
    return path;
}

void HomeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QRgb(Colors::BACKGROUND_COLOR.get())));
}

// Changes the title only. The page is chosen once, at the first arrival on stage, so the data must
// be set by then.
void HomeView::dataChanged() { updateTitle(); }

void HomeView::addedToStageHandler() {
    BaseView::addedToStageHandler();
    if (!m_prepared) {
        m_prepared = true;
        const bool slideUp = isSlideUp(this);
        if (slideUp) setTabBarVisible(false);
        navbar->showCloseButton.set(slideUp);
        loadPage();
    }
    // Runs after loadPage: an address already chosen is loaded by makeView, while one that arrives
    // later, when copying ends, is loaded by setUrl because the view then exists.
    if (!m_view) makeView();
}

void HomeView::loadPage() {
    const QString d = data().toString();
    if (d != QStringLiteral("home") && d != QStringLiteral("help")) return;
    const QString target = folder();
    // folder() has just created the directory, so its existence proves nothing; the index file
    // tells whether pages are there.
    if (QFileInfo::exists(QDir(target).filePath(QStringLiteral("index.html")))) {
        setUrl();
        return;
    }
    const QString shipped = d == QStringLiteral("home")
                                ? AP::i()->defaultHomepage
                                : QDir(AP::i()->assetsDir).filePath(QStringLiteral("help"));
    if (shipped.isEmpty() || !QFileInfo(shipped).isDir()) {
        Log::warn(TAG, QStringLiteral("No shipped pages to copy"));
        return;
    }
    Log::info(TAG, QStringLiteral("Copying the shipped pages"));
    FileOps::copy(
        shipped, target, this,
        [this](const FileResult& r) {
            if (!r.ok) {
                Log::warn(TAG, QStringLiteral("Copy failed: %1").arg(r.error));
                return;
            }
            setUrl();
        },
        true);
}

void HomeView::setUrl() {
    const QDir dir(folder());
    QString file;
    if (data().toString() == QStringLiteral("help")) {
        file = dir.filePath(QStringLiteral("index.html"));
        if (dir.exists(QStringLiteral("index_android.html")))
            file = dir.filePath(QStringLiteral("index_android.html"));
        // On a phone with a "phone" folder the earlier choice is replaced entirely: if that folder
        // lacks index_android.html, phone/index.html is taken even when the top level has an
        // index_android.html.
        if (AP::i()->isPhone.get() && dir.exists(QStringLiteral("phone"))) {
            const QDir phone(dir.filePath(QStringLiteral("phone")));
            file = phone.exists(QStringLiteral("index_android.html"))
                       ? phone.filePath(QStringLiteral("index_android.html"))
                       : phone.filePath(QStringLiteral("index.html"));
        }
    } else {
        file = dir.filePath(AP::i()->currentUserLanguage == QStringLiteral("de_DE")
                                ? QStringLiteral("index-de.html")
                                : QStringLiteral("index.html"));
    }
    m_url = QUrl::fromLocalFile(file);
    Log::info(TAG, QStringLiteral("Page %1").arg(QFileInfo(file).fileName()));
    if (m_view && m_view->url() != m_url) showPage();
}

void HomeView::showPage() {
    // Confined only now that the pages are in place: while the shipped pages
    // are copied, their folder is replaced and may not exist for a moment.
    m_view->setLocalRoot(folder());
    m_view->load(m_url);
}

void HomeView::makeView() {
    m_view = new WebView(this);
    // Kept detached until loadCompleted attaches it.
    m_view->detach();
    connect(m_view, &WebView::locationChanging, this,
            [this](WebNavigation*) { navbar->showSpinner.set(true); });
    connect(m_view, &WebView::outsideLink, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::browserSchemes(), TAG); });
    connect(m_view, &WebView::locationChanged, this,
            [](const QUrl&) { Log::debug(TAG, QStringLiteral("Location changed")); });
    connect(m_view, &WebView::loadCompleted, this, [this](const QUrl&) {
        navbar->showSpinner.set(false);
        setViewport();
        // If loading ends while the snapshot is up, attaching is left to activated().
        if (!bmi->isShowing()) m_view->attach();
        emit pageShown();
    });
    connect(m_view, &WebView::loadFailed, this, [this](const QUrl&) {
        navbar->showSpinner.set(false);
        Log::info(TAG, QStringLiteral("The page did not load"));
    });
    if (!m_url.isEmpty()) showPage();
    setViewport();
}

// With a size of 400 x 800 and a bar 56 high, the page gets the rectangle 0, 56, 400 x 744; a
// window lower than the bar gives height 0, not a negative one.
void HomeView::setViewport() {
    navbar->setGeometry(0, 0, width(), navbar->sizeHint().height());
    if (!m_view) return;
    const int top = navbar->height();
    m_view->setViewport(QRect(0, top, width(), qMax(0, height() - top)));
}

void HomeView::resizeEvent(QResizeEvent*) { setViewport(); }

void HomeView::closeMe() {
    if (ViewNavigator* nav = navigator()) nav->popView(ViewTransition::slideDownUncover());
}

void HomeView::freeze() { bmi->freeze(m_view); }

void HomeView::deactivated() {
    BaseView::deactivated();
    freeze();
}

void HomeView::activated() {
    BaseView::activated();
    applyTheme();
    if (!bmi->isShowing() || !m_view) return;
    bmi->thaw();
    setViewport();
    m_view->attach();
}

void HomeView::removedFromStage() {
    if (!m_view) return;
    // deleteLater leaves the view alive until the event loop runs; disconnecting first keeps its
    // late signals from reaching this screen.
    m_view->disconnect(this);
    m_view->deleteLater();
    m_view = nullptr;
}
