#pragma once
// A rounded progress bar with a percentage label: a grey track, the done part
// in blue from the left edge, and the percentage ("50.0%", in the number
// format of the locale in force) centred in white. The label text is made at
// the next commit after progress changes; until the first change it is empty.
#include <QWidget>

class QLabel;

class BXProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 TRACK_COLOR = 0xB1B1B1;
    static constexpr quint32 DONE_COLOR = 0x00B2FF;

    explicit BXProgressBar(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    // Kept within 0 to 1; the value held already changes nothing.
    void setProgress(double value);
    bool showText() const { return m_showText; }
    void setShowText(bool v);

    QLabel* label() const { return m_label; }
    // The label text for a progress value.
    static QString percentText(double progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void commitProperties();
    void placeLabel();
    double m_progress = 0;
    bool m_progressChanged = false;
    bool m_commitPending = false;
    bool m_showText = true;
    QLabel* m_label;
};
