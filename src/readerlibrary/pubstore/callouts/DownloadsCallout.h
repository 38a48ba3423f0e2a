#pragma once
// The downloads callout of the app bar: one row per issue in the download
// queue, the running one and those waiting, in queue order, each with a
// progress bar, the percentage, a play/pause control and a delete control.
//
//   auto* callout = new DownloadsCallout;           // follows DownloadManager::i()
//   callout->openAnchored(appBar->downloadsBtn);
//
// The callout follows the queue's length while it lives: every change builds
// the list again from the queue (on the next turn of the event loop), and an
// empty queue closes it, also when the queue is empty as it is made. Rows
// follow their issue's own change notices. The callout keeps no state of the
// downloads.
#include <QList>
#include <QPointer>
#include <QWidget>
#include "platform/ui/Callout.h"
#include "readerlibrary/models/PublicationModel.h"

class DownloadManager;
class QLabel;
class QVBoxLayout;

// One row of the callout: at least 300 x 50, two lines of 25. Top line: the
// progress bar (200 wide) with the percentage, or the queued text, over it;
// the play/pause glyph; the trash glyph. Bottom line: the name, over
// the row's whole width; the row asks for the width of its name, and a name
// is cut (with an ellipsis) only when the callout cannot grow that wide.
class DownloadRenderer : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROW_WIDTH = 300;
    static constexpr int ROW_HEIGHT = 50;
    static constexpr int BAR_WIDTH = 200;
    static constexpr int CONTROL_WIDTH = 50;
    static constexpr int LINE_HEIGHT = 25;
    static constexpr quint32 TRACK_COLOR = 0xECF0F1;
    static constexpr QChar PLAY_GLYPH = QChar(0xF04B);
    static constexpr QChar PAUSE_GLYPH = QChar(0xF04C);
    static constexpr QChar TRASH_GLYPH = QChar(0xF1F8);

    explicit DownloadRenderer(DownloadManager* queue, QWidget* parent = nullptr);

    // Takes the percentage, status and name; nullptr leaves the row
    // as it is.
    void setData(const PublicationModelPtr& pub);
    PublicationModelPtr data() const { return m_pub; }

    int percentComplete() const { return m_percent; }
    void setPercentComplete(int percent);
    QString status() const { return m_status; }
    void setStatus(const QString& status);
    QString label() const { return m_name; }

    // Paused and queued issues count as paused: the control shows play.
    bool countsAsPaused() const;
    // The text over the bar: the queued text, or "42 %".
    QString percentText() const;
    QChar playPauseGlyph() const { return countsAsPaused() ? PLAY_GLYPH : PAUSE_GLYPH; }
    bool nameRightAligned() const;
    // Where the controls lie, in the row's coordinates.
    QRect playPauseRect() const;
    QRect deleteRect() const;
    QRect nameRect() const;
    // The name as drawn: whole, or cut to the name line's width.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void playPausePressed();
    void deletePressed();
    QFont nameFont() const;

    QPointer<DownloadManager> m_queue;
    PublicationModelPtr m_pub;
    QPointer<QObject> m_watched;
    int m_percent = 0;
    QString m_status;
    QString m_name;
};

class DownloadsCallout : public Callout {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    static constexpr int SPACING = 10;

    // queue: the download queue to show (the installed one by default).
    explicit DownloadsCallout(DownloadManager* queue = nullptr, QWidget* parent = nullptr);
    ~DownloadsCallout() override;

    // The issues of the queue's downloaders, in queue order.
    QList<PublicationModelPtr> buildPubArray() const;
    // The rows as shown now.
    QList<DownloadRenderer*> rows() const;

    QLabel* titleLabel() const { return m_title; }
    QWidget* downloadList() const { return m_list; }

protected:
    void opened() override;

private:
    void numberOfDownloadsChanged(int count);
    void commitProperties();

    QPointer<DownloadManager> m_queue;
    QLabel* m_title = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    bool m_countChanged = false;
    bool m_closeWhenOpen = false;
};
