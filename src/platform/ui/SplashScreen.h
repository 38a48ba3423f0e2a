#pragma once
// The splash picture shown at launch. A chooser is asked once, with the
// screen's aspect ratio, its DPI and its resolution (the longer side in
// pixels), and returns the picture; the widget shows it centred on black.
#include <QImage>
#include <QWidget>

class SplashImageChooser {
public:
    virtual ~SplashImageChooser() = default;
    virtual QImage choose(double aspectRatio, int dpi, int resolution) = 0;
};

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(const QImage& image, QWidget* parent = nullptr);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override {}

private:
    QImage m_image;
};
