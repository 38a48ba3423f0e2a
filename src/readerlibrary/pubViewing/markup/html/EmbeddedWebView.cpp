/*
 * Keeps a browser widget aligned with a rectangle of a graphics scene and swaps it for a still
 * picture while the page moves. Setting the record checks it and starts a timer; when that fires,
 * the widget is created, registered in the application's list of web views and given either a
 * filled-in template or a bundle address. Freezing can happen before, during or after this, so
 * each step that would attach the widget looks at the frozen flag first. Disposal stops the timer
 * and removes the widget.
 */
#include "readerlibrary/pubViewing/markup/html/EmbeddedWebView.h"
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRegularExpression>
#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/AssetType.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"

EmbeddedWebView::EmbeddedWebView(PageComponent* page, QGraphicsItem* parent)
    : MarkupComponentBase(page, parent) {
    // This item draws the backdrop and the frozen picture itself.
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    m_placement.setSingleShot(true);
    m_placement.setInterval(PLACEMENT_DELAY_MS);
    connect(&m_placement, &QTimer::timeout, this, &EmbeddedWebView::place);
}

// Released here because a virtual call made from the base destructor would no longer reach this
// class's dispose(). After an earlier release this does nothing.
EmbeddedWebView::~EmbeddedWebView() { release(); }

bool EmbeddedWebView::isSafeStreamingName(const QString& s) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return safe.match(s).hasMatch();
}

// Plain replacement of each occurrence, without escaping, so the caller has to check the id first,
// as onMarkupSet() does.
QString EmbeddedWebView::fillTemplate(QString text, const QString& id, int width, int height, bool autoplay) {
    text.replace(QStringLiteral("++ID++"), id);
    text.replace(QStringLiteral("++width++"), QString::number(width));
    text.replace(QStringLiteral("++height++"), QString::number(height));
    text.replace(QStringLiteral("++autoplay++"), autoplay ? QStringLiteral("true") : QStringLiteral("false"));
    return text;
}

void EmbeddedWebView::onMarkupSet() {
    const auto& markup = markupModel();
    if (!markup || !markup->asset) return;
    // Remembered for place(), which runs only after the delay.
    m_streaming = markup->asset->kind() == AssetType::STREAMING;
    if (m_streaming && (!isSafeStreamingName(markup->asset->streamingMediaType) ||
                        !isSafeStreamingName(markup->asset->streamingMediaID))) {
        // The type names a file and the id goes into the page: nothing else is allowed in them.
        Log::warn(TAG, QStringLiteral("Streaming markup refused: its media type or id has characters outside "
                                      "letters, digits, '_' and '-'"));
        m_refused = true;
        return;
    }
    Event lock(LOCK_ZOOM, true);
    sendRequest(lock);
    // Starting a running timer restarts it, so records set in quick succession lead to one
    // placement.
    m_placement.start();
}

void EmbeddedWebView::place() {
    QWidget* host = stage();
    const auto& markup = markupModel();
    // The page may have left the screen or been disposed during the delay. No view is made then,
    // and the timer is not started again.
    if (!host || !markup || !markup->asset || disposed()) return;
    m_view = new WebView(host);
    m_view->setLocalRoot(pubFolder());
    // Over the page only the issue's own pages show; web pages leave for the system after a tap.
    m_view->setKeepsToLocalPages(true);
    m_view->setViewport(viewportRect());
    connect(m_view, &WebView::outsideLink, this, [this](const QUrl& u) {
        WebScreen::openExternally(m_view, u, WebScreen::browserSchemes(), TAG);
    });
    connect(m_view, &WebView::locationChanged, this, [](const QUrl& u) {
        Log::info(TAG, QStringLiteral("location %1").arg(u.isLocalFile() ? u.fileName() : u.scheme()));
    });
    connect(m_view, &WebView::loadFailed, this,
            [](const QUrl&) { Log::info(TAG, QStringLiteral("load error")); });
    connect(m_view, &WebView::loadCompleted, this, [this](const QUrl&) {
        if (m_backdrop) {
            m_backdrop = false;
            update();
        }
        // A page that finishes loading while frozen stays detached; unfreeze() attaches it later.
        if (!m_frozen && m_view) m_view->attach();
        emit loaded();
    });
    // A live view follows the page when it is moved or scaled without a freeze.
    connect(scene(), &QGraphicsScene::changed, this, [this] {
        if (m_view && !m_frozen && m_view->isAttached() && m_view->geometry() != viewportRect())
            m_view->setViewport(viewportRect());
    });
    AP::i()->webViews.append(m_view.data());
    // A freeze during the delay found no widget to detach, so it is applied now.
    if (m_frozen)
        m_view->detach();
    else
        m_view->attach();
    // Tells only that the widget exists: its content is not loaded yet, and it may still be
    // removed below.
    emit placed();

    if (m_streaming) {
        m_backdrop = true;
        update();
        const QString type = markup->asset->streamingMediaType.toLower();
        QFile file(QDir(AP::i()->assetsDir).filePath(type + QStringLiteral("_template.html")));
        if (!file.open(QIODevice::ReadOnly)) {
            // Nothing to play: the empty view goes, the black backdrop stays
            // until the page's markups are removed.
            removeView(QStringLiteral("no template for the streaming type"));
            return;
        }
        // The player gets the markup's own size, not its size on screen, so zooming does not alter
        // the page: 320.4 x 240.6 is written as 320 and 241.
        const QRectF r = markup->rect();
        const QString html =
            fillTemplate(QString::fromUtf8(file.readAll()), markup->asset->streamingMediaID,
                         int(std::round(r.width())), int(std::round(r.height())), markup->autoPlay);
        m_view->loadHtml(html, QUrl());
        return;
    }
    // The window's shape chooses the orientation of the bundle page, not the shape of the markup;
    // a square window counts as portrait.
    const bool landscape = host->window()->width() > host->window()->height();
    const QString url = markup->getHtmlMarkupUrl(pubFolder(), landscape);
    if (url.isEmpty()) {
        removeView(QStringLiteral("the bundle has no page"));
        return;
    }
    m_view->load(QUrl(url));
}

void EmbeddedWebView::removeView(const QString& why) {
    Log::info(TAG, QStringLiteral("Web view removed: %1").arg(why));
    if (!m_view) return;
    AP::i()->webViews.removeAll(m_view.data());
    // Also clears out entries whose view has already been deleted elsewhere.
    AP::i()->webViews.removeAll(nullptr);
    // The widget lives on until the event loop deletes it, and its signals must not reach this
    // item in the meantime.
    m_view->disconnect(this);
    m_view->hide();
    m_view->deleteLater();
    m_view = nullptr;
}

void EmbeddedWebView::freeze() {
    if (m_frozen) return;
    m_frozen = true;
    // The picture has to be taken before the widget is detached. Without an attached widget there
    // is none, and paint() falls back to the backdrop or to nothing.
    if (m_view && m_view->isAttached()) m_snapshot = QPixmap::fromImage(m_view->snapshot());
    if (m_view) m_view->detach();
    update();
}

void EmbeddedWebView::unfreeze() {
    if (!m_frozen) return;
    m_frozen = false;
    m_snapshot = QPixmap();
    if (m_view) {
        // Moved before it is attached, so the widget does not appear at the place it had before
        // the page moved.
        m_view->setViewport(viewportRect());
        m_view->attach();
    }
    update();
}

void EmbeddedWebView::dispose() {
    // Stopped first, so that a pending placement cannot create a widget after the removal.
    m_placement.stop();
    removeView(QStringLiteral("the page's markups went"));
    m_backdrop = false;
    update();
    m_snapshot = QPixmap();
}

void EmbeddedWebView::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF r = boundingRect();
    if (m_frozen && !m_snapshot.isNull())
        p->drawPixmap(r, m_snapshot, QRectF(m_snapshot.rect()));
    else if (m_backdrop)
        p->fillRect(r, Qt::black);
}
