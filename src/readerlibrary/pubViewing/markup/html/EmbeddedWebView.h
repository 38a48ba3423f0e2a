#pragma once
// A live web view laid over a page for a markup: an HTML bundle shown as an
// overlay, or a streaming player made from a template of the application's
// assets ("<streamingMediaType lower-cased>_template.html", placeholders
// ++ID++, ++width++, ++height++, ++autoplay++).
//
// The web view is a widget over the page view, placed 500 ms after the
// markup (the page asks the strip to lock zoom at once), covering the
// markup's rectangle exactly as the page shows it. While the page moves or
// scales it is frozen: its picture is drawn in its place by this item, and
// the widget is off the screen; unfreezing puts it back at the rectangle's
// new place. The view shows only the pages: a tapped link to a web
// page, mailto or tel goes to the system, and a page's script cannot leave
// (see WebView). A streaming markup whose media type or id holds anything but
// letters, digits, "_" and "-" is refused (nothing is shown); a view that
// ends up with nothing to show is removed.
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include "platform/web/WebView.h"
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

class EmbeddedWebView : public MarkupComponentBase {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("EmbeddedWebView");
    static inline const QString LOCK_ZOOM = QStringLiteral("LOCK_ZOOM");
    static constexpr int PLACEMENT_DELAY_MS = 500;

    explicit EmbeddedWebView(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~EmbeddedWebView() override;

    // Whether a streaming media type or id is made only of [A-Za-z0-9_-] (and not empty).
    static bool isSafeStreamingName(const QString& s);
    // The template text with its placeholders replaced.
    static QString fillTemplate(QString text, const QString& id, int width, int height, bool autoplay);

    void onMarkupSet() override;
    bool handleClick(const QPointF&) override { return true; }
    void freeze() override;
    void unfreeze() override;
    void dispose() override;

    WebView* webView() const { return m_view; }
    bool isFrozen() const { return m_frozen; }
    bool isRefused() const { return m_refused; }

    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override;

signals:
    void placed();
    void loaded();

private:
    void place();
    void removeView(const QString& why);

    QPointer<WebView> m_view;
    QTimer m_placement;
    QPixmap m_snapshot;
    bool m_frozen = false;
    bool m_refused = false;
    bool m_streaming = false;
    bool m_backdrop = false;
};
