#pragma once
#include <QPointer>
// One entry of a table-of-contents row (a TableOfContentsEntry in the item):
// the picture of the page it leads to above its title and description,
// 350 px high, with no background of its own. States "normal", "hovered"
// (under the pointer) and "selected" (pressed, or the row's selection), in
// which the title and the description take the pickers' highlight colour
// (ThumbnailRenderer::highlightColor()). An entry whose
// picture or title is switched off leaves that part out and the rest moves
// up. A non-zero tint colour of its block is drawn as a bar over the entry.
//
// A tap is stopped at the entry, which asks its row (TocSectionList) to send
// the go-to for the entry's page. A picture that fails to load is asked for
// again 500 ms later while the entry is shown (at once when the preview
// worker reports a page processed); hidden, the entry stops asking.
#include <QTimer>
#include <QWidget>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/pubViewing/issue/TableOfContentsEntry.h"

class ImageDisplay;
class QLabel;

class SwfWorkerManager;
class ThumbnailCache;

class TocEntryRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    static constexpr int ENTRY_WIDTH = 230;
    static constexpr int ENTRY_HEIGHT = 350;
    static constexpr int RETRY_MS = 500;

    explicit TocEntryRenderer(QWidget* parent = nullptr);
    ~TocEntryRenderer() override;

    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    void setSelected(bool selected) override;

    const TableOfContentsEntry& tocEntry() const { return m_entry; }
    QString currentState() const;
    ImageDisplay* img() const { return m_img; }
    QLabel* entryName() const { return m_entryName; }
    QLabel* entryDescription() const { return m_entryDescription; }
    bool retryPending() const { return m_retry.isActive(); }
    int attempts() const { return m_attempts; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void applyState();
    void layoutParts();
    void load();
    void retry();
    void stopRetrying();

    QVariant m_data;
    TableOfContentsEntry m_entry;
    ImageDisplay* m_img;
    QLabel* m_entryName;
    QLabel* m_entryDescription;
    QTimer m_retry;
    bool m_failed = false;
    bool m_listening = false;
    // The viewer's thumbnail cache and preview queue, found at the first load.
    QPointer<ThumbnailCache> m_thumbnails;
    SwfWorkerManager* m_previews = nullptr;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    int m_attempts = 0;
};
