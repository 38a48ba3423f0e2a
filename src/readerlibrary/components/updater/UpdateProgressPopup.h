#pragma once
// The progress of an update download: the received fraction as a figure and
// a bar while it downloads; at exactly 1 the figure gives way to the
// processing label and a spinner. A press outside does not close it.
#include "readerlibrary/components/TitlePopup.h"

class QLabel;
class Spinner;

class UpdateProgressPopup : public TitlePopup {
    Q_OBJECT
public:
    explicit UpdateProgressPopup(QWidget* parent = nullptr);

    // 0 to 1.
    void setProgressPercent(double fraction);
    double progressPercent() const { return m_progress; }

    QLabel* downloadingLbl = nullptr;
    QLabel* percent = nullptr;
    QLabel* percentSign = nullptr;
    QLabel* processingLbl = nullptr;
    QWidget* progressBar = nullptr;
    QWidget* progressBg = nullptr;
    QWidget* progressFg = nullptr;
    Spinner* spinner = nullptr;

private:
    void refresh();
    double m_progress = 0;
};
