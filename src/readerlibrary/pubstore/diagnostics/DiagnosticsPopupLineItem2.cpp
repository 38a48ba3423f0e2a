/*
 * Shows one test as a coloured light, a name and a result text. The row owns the colour and the
 * light reads it through a pointer at each paint, so a status change sets the colour first and
 * then repaints the light.
 */
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopupLineItem2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
// The status light: a filled circle as wide as it is high.
class StatusLight : public QWidget {
public:
    explicit StatusLight(const quint32* color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // fromRgb() ignores the top byte and gives an opaque colour, which matters because
        // constants such as 0xFF0000 leave that byte zero.
        p.setBrush(QColor::fromRgb(*m_color));
        const int d = qMin(width(), height());
        p.drawEllipse(QRect(0, 0, d, d));
    }

private:
    const quint32* m_color;
};
}  // namespace

DiagnosticsPopupLineItem2::DiagnosticsPopupLineItem2(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    statusLight = new StatusLight(&m_color, this);
    testLabel = new QLabel(this);
    resultLabel = new QLabel(this);
    row->addWidget(statusLight);
    row->addWidget(testLabel, 1);
    row->addWidget(resultLabel);
    resetStatus();
}

void DiagnosticsPopupLineItem2::setTestName(const QString& name) {
    testName = name;
    testLabel->setText(name);
}

void DiagnosticsPopupLineItem2::resetStatus() {
    m_color = GREY;
    resultLabel->setText(QStringLiteral("Running..."));
    resultLabel->hide();
    // repaint() draws a visible light before it returns, where update() would wait for the event
    // loop.
    statusLight->repaint();
}

void DiagnosticsPopupLineItem2::updateStatus(int code) {
    if (code == 0) {
        m_color = RED;
        resultLabel->setText(QStringLiteral("Failed"));
    } else if (code == 1) {
        m_color = YELLOW;
        resultLabel->setText(QStringLiteral("Running..."));
    } else if (code == 2) {
        m_color = GREEN;
        resultLabel->setText(QStringLiteral("Passed"));
    } else {
        // An unknown code, such as 3, keeps the last colour and text, and leaves the result hidden
        // or shown as it was.
        statusLight->repaint();
        return;
    }
    resultLabel->show();
    statusLight->repaint();
}
