#pragma once
// The markup component of a video fetched on demand: placed over the video's
// rectangle, it starts the download (the remote folder plus the
// asset's file name, into the same name in the issue folder) as soon as its
// record is set, shows two progress bars once the first range is asked for
// (the whole file, the range under way), and when the file is complete plays
// it through a video component on the same rectangle. A failed download
// tells the reader in an alert; the bars then stay as they were, the bytes
// already on the device are kept, and the next tap on the component fetches
// on after them.
#include <QPointer>
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloaderListener.h"

class BXProgressBar;
class OnDemandVideoDownloader;
class QGraphicsProxyWidget;
class VideoMarkupComponent;

class OnDemandMarkupComponent : public MarkupComponentBase, public OnDemandVideoDownloaderListener {
    Q_OBJECT
public:
    static constexpr int PROGRESS_BAR_HEIGHT = 15;

    explicit OnDemandMarkupComponent(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~OnDemandMarkupComponent() override;

    // The address on the server; set before the record.
    void setBaseUrl(const QString& url) { m_baseUrl = url; }

    void onMarkupSet() override;
    // After a failed range a tap resumes the download after the bytes on the
    // device; otherwise the tap only stops here.
    bool handleClick(const QPointF&) override;
    void freeze() override;
    void unfreeze() override;
    void dispose() override;

    void onCompleted() override;
    void onError() override;
    void onStarted() override;
    void onProgress(double fraction) override;
    void onChunkProgress(double fraction) override;

    BXProgressBar* mainProgressBar() const { return m_main; }
    BXProgressBar* subProgressBar() const { return m_sub; }
    bool progressShown() const;
    bool failed() const { return m_failed; }
    bool downloading() const { return m_downloader && !m_done; }
    // Taken off the page while its download runs (another on-demand video of
    // the page was tapped): the download goes on in the background and its
    // end changes nothing on the page; the component then deletes itself.
    void detach();
    bool detached() const { return m_detached; }
    // The player of the finished download, or null.
    VideoMarkupComponent* video() const { return m_video; }

signals:
    // The file is complete; its video is playing.
    void downloadCompleted();

private:
    void layoutBars();
    void startDownload();

    QString m_baseUrl;
    OnDemandVideoDownloader* m_downloader = nullptr;
    QGraphicsProxyWidget* m_proxy;
    QWidget* m_group;
    BXProgressBar* m_main;
    BXProgressBar* m_sub;
    QPointer<VideoMarkupComponent> m_video;
    bool m_done = false;
    bool m_failed = false;
    bool m_detached = false;
};
