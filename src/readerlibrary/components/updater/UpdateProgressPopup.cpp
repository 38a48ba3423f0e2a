/*
 * Shows a download fraction as a whole percentage and a two-layer bar, and swaps to the processing
 * label and spinner once the fraction is 1. setProgressPercent stores the cleaned value, and
 * refresh derives everything visible from it.
 */
#include "readerlibrary/components/updater/UpdateProgressPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/components/updater/UpdateTexts.h"
#include "readerlibrary/utils/C.h"

UpdateProgressPopup::UpdateProgressPopup(QWidget* parent) : TitlePopup(parent) {
    setClosesOnPressOutside(false);
    title.set(updateText(QStringLiteral("updater.progress.title"), QStringLiteral("Update")));
    auto* column = new QVBoxLayout(contentGroup());
    auto* figure = new QHBoxLayout();
    downloadingLbl = new QLabel(
        updateText(QStringLiteral("updater.downloading"), QStringLiteral("Downloading")), contentGroup());
    percent = new QLabel(QStringLiteral("0"), contentGroup());
    percentSign = new QLabel(QStringLiteral("%"), contentGroup());
    processingLbl = new QLabel(
        updateText(QStringLiteral("updater.processing"), QStringLiteral("Installing…")), contentGroup());
    spinner = new Spinner(contentGroup());
    figure->addWidget(downloadingLbl);
    figure->addWidget(percent);
    figure->addWidget(percentSign);
    figure->addWidget(processingLbl);
    figure->addWidget(spinner);
    figure->addStretch(1);
    column->addLayout(figure);
    progressBar = new QWidget(contentGroup());
    progressBar->setFixedHeight(8);
    progressBar->setMinimumWidth(200);
    // Neither layer is in a layout: refresh places both by hand, and the filled one, created
    // later, lies on top.
    progressBg = new QWidget(progressBar);
    progressBg->setStyleSheet(QStringLiteral("background: #555555"));
    progressFg = new QWidget(progressBar);
    progressFg->setStyleSheet(QStringLiteral("background: #3498DB"));
    column->addWidget(progressBar);
    refresh();
}

void UpdateProgressPopup::setProgressPercent(double fraction) {
    // A NaN compares false with both bounds, so clamping cannot be relied on to remove it. Plus
    // infinity also becomes 0 here, not 1.
    if (!std::isfinite(fraction)) fraction = 0;
    m_progress = std::clamp(fraction, 0.0, 1.0);
    refresh();
}

void UpdateProgressPopup::refresh() {
    // The exact comparison works because the clamp yields exactly 1.0 for any finite value of 1 or
    // more.
    const bool processing = m_progress == 1.0;
    if (processing) {
        C::hide(QList<QObject*>{percent, percentSign, downloadingLbl});
        C::show(QList<QObject*>{processingLbl, spinner});
    } else {
        C::show(QList<QObject*>{percent, percentSign, downloadingLbl});
        C::hide(QList<QObject*>{processingLbl, spinner});
    }
    // Rounding down keeps the figure from reaching 100 early: 0.999 shows 99.
    percent->setText(QString::number(int(std::floor(m_progress * 100))));
    // The layers take the bar's width as it is at this call, but at least 200, so a fraction of
    // 0.25 fills 50 pixels or more.
    const int w = std::max(200, progressBar->width());
    progressBg->setGeometry(0, 0, w, progressBar->height());
    progressFg->setGeometry(0, 0, int(w * m_progress), progressBar->height());
}
