#pragma once
// One line of the diagnostics popup: a round status light as high as the
// row, the test's name and its result text. resetStatus() shows grey and
// hides the result; updateStatus(0) red "Failed", (1) yellow "Running...",
// (2) green "Passed". Every call redraws the row at once.
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

class DiagnosticsPopupLineItem2 : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 GREY = 0x777777, RED = 0xFF0000, YELLOW = 0xFFFF00, GREEN = 0x00FF00;

    explicit DiagnosticsPopupLineItem2(QWidget* parent = nullptr);

    QString testName;
    QString shownName;
    std::optional<QString> pathName;

    void setTestName(const QString& name);
    void resetStatus();
    void updateStatus(int code);

    quint32 testcolor() const { return m_color; }
    QLabel* testLabel = nullptr;
    QLabel* resultLabel = nullptr;
    QWidget* statusLight = nullptr;

private:
    quint32 m_color = GREY;
};
