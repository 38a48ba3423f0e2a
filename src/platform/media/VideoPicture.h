#pragma once
// A widget that shows the frames of a MediaStream, scaled smoothly to fit
// its rectangle with the video's proportions and centred. It paints the
// frames itself, so it shows in widget grabs and on any platform plugin.
#include <QImage>
#include <QWidget>

class QVideoSink;

class VideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit VideoPicture(QWidget* parent = nullptr);

    QVideoSink* sink() const { return m_sink; }
    // The size of the last frame (0x0 before the first).
    QSize frameSize() const { return m_frame.size(); }
    const QImage& lastFrame() const { return m_frame; }
    void clear();

signals:
    // A new frame was shown.
    void frameShown();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVideoSink* m_sink;
    QImage m_frame;
};
