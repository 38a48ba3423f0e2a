#pragma once
// Downloads an animated GIF (a web address or a local file address) and plays
// it, scaled to the component without smoothing. Only the latest source is
// shown: the answer of an earlier download that arrives later is dropped. A
// failed download shows nothing new; a decode error is logged.
#include <QPointer>
#include <QWidget>

class BinaryLoad;
class QBuffer;
class QMovie;

class AnimatedGif : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedGif(QWidget* parent = nullptr);
    ~AnimatedGif() override;

    QString source() const { return m_source; }
    void setSource(const QString& source);
    // The player of the GIF shown, or nullptr before one loaded.
    QMovie* player() const { return m_player; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void commitSource();
    void play(const QByteArray& bytes);
    QString m_source;
    bool m_commitPending = false;
    quint64 m_generation = 0;
    QPointer<BinaryLoad> m_load;
    QMovie* m_player = nullptr;
    QBuffer* m_buffer = nullptr;
};
