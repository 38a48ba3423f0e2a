#pragma once
// The spread renderer of the page pickers: the one or two page thumbnails of
// a spread (PageSpreadModelPtr in the item) side by side, each above its page
// label. ThumbnailRenderer is 440 x 254 while it shows two pages and 220
// wide while it shows one (sizeHint; in a wider cell the column is centred);
// in the "selected" state both labels are bold and in highlightColor().
//
// An empty PageSpreadModelPtr in the item is a blank cell: nothing is shown.
// A tap on a page column dispatches a bubbling PageItemClickEvent with that
// column's page and the renderer's item index; the list above stops it.
//
// A thumbnail that fails to load is asked for again while the renderer is
// shown with that page: when the page's movie waits in the preview queue the
// renderer waits for the worker's notice that the page was processed (the
// worker writes the thumbnail with the preview); otherwise it tries again
// every 500 ms, so a thumbnail file written later shows within about half a
// second. A renderer that is hidden (scrolled away, its list closed) or
// handed another spread stops trying; shown again, it tries at once.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include "platform/core/Event.h"
#include "platform/ui/DataGroup.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"

class ImageDisplay;
class SwfWorkerManager;
class ThumbnailCache;
class QLabel;

// The list's item-click notice of a page picker: the page tapped and the
// index of the spread's item in its list.
class PageItemClickEvent : public Event {
public:
    static inline const QString ITEM_CLICK = QStringLiteral("itemClick");
    PageItemClickEvent(PageModelPtr item, int index)
        : Event(ITEM_CLICK, true), item(std::move(item)), index(index) {}
    READER_EVENT_CLONE(PageItemClickEvent)
    PageModelPtr item;
    int index;
};

// One page column: the picture above its label, the tap target.
class ThumbnailColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int RETRY_MS = 500;
    // While the page's movie waits for its preview, how often the renderer
    // looks whether the job left the queue without a notice (a failed page).
    static constexpr int QUEUE_CHECK_MS = 2000;
    static constexpr int LABEL_HEIGHT = 26;

    explicit ThumbnailColumn(QWidget* parent);
    void setPictureAlignment(Qt::Alignment a);
    // Where the page's picture lies in the column (from the page's proportions).
    QRect pictureRect() const;
    ~ThumbnailColumn() override;

    void showPage(const PageModelPtr& page);
    PageModelPtr page() const { return m_page.lock(); }
    void setSelected(bool selected);

    ImageDisplay* image() const { return m_image; }
    QLabel* label() const { return m_label; }
    // Whether a retry is planned: by the timer, or by the worker's notice.
    bool retryPending() const { return m_retry.isActive(); }
    bool waitingForWorker() const { return m_waitingForWorker; }
    int attempts() const { return m_attempts; }

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void load();
    void onFailed(const QString& source, const QString& error);
    void retry();
    void onRetryTimer();
    void stopRetrying();
    bool movieQueued() const;
    void onPageProcessed(const QString& previewName);

    ImageDisplay* m_image;
    QLabel* m_label;
    Qt::Alignment m_alignment = Qt::AlignHCenter | Qt::AlignBottom;
    std::weak_ptr<PageModel> m_page;
    QString m_source;
    QTimer m_retry;
    bool m_waitingForWorker = false;
    // The viewer's thumbnail cache and preview queue, found at the first load.
    QPointer<ThumbnailCache> m_thumbnails;
    SwfWorkerManager* m_previews = nullptr;
    bool m_failed = false;
    bool m_pressed = false;
    int m_attempts = 0;
};

class ThumbnailRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    // The colour of selected labels in the page pickers: the brand colour,
    // lightened as far as it needs to read on the pickers' dark backgrounds.
    static quint32 highlightColor();

    static constexpr int COLUMN_WIDTH = 220;
    static constexpr int SPREAD_WIDTH = 440;
    static constexpr int RENDERER_HEIGHT = 254;

    explicit ThumbnailRenderer(QWidget* parent = nullptr);

    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    void setSelected(bool selected) override;
    bool isSelected() const { return m_selected; }

    PageSpreadModelPtr spread() const { return ps; }
    bool isArabic() const { return m_isArabic; }
    QString leftSource() const { return m_leftSource; }
    QString rightSource() const { return m_rightSource; }
    QString leftName() const { return m_leftName; }
    QString rightName() const { return m_rightName; }
    ThumbnailColumn* leftThumb() const { return m_leftThumb; }
    ThumbnailColumn* rightThumb() const { return m_rightThumb; }
    // How many times a spread was committed (recomputed columns), for tests.
    int commitCount() const { return m_commits; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    // Places the shown columns in the renderer.
    virtual void layoutColumns();
    // The widest a page column is drawn.
    virtual int maxColumnWidth() const { return COLUMN_WIDTH; }
    virtual void commitProperties();
    void columnTapped(ThumbnailColumn* column);

    QVariant m_data;
    PageSpreadModelPtr ps;
    bool pageSpreadChanged = false;
    bool m_isArabic = false;
    bool m_selected = false;
    QString m_leftSource, m_rightSource, m_leftName, m_rightName;
    ThumbnailColumn* m_leftThumb;
    ThumbnailColumn* m_rightThumb;
    int m_commits = 0;
};
