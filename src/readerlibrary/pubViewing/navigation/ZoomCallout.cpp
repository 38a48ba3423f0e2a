/*
 * Keeps a zoom factor in step between m_zoom, the slider and the two buttons, and announces the
 * changes as events. setCurrentZoom stores and announces a factor and then moves the slider; the
 * slider's valueChanged leads through commitSlider back to setCurrentZoom. This circle ends when
 * the slider's value equals m_zoom.
 */
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include <QHBoxLayout>
#include <QSlider>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/ZoomEvent.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"

namespace {
// The slider works in hundredths, so that steps of 0.5 and any factor the
// page strip reports land on it unchanged.
constexpr int UNITS = 100;
}  // namespace

ZoomCallout::ZoomCallout(QWidget* parent) : Callout(parent), m_zoom(std::nan("")) {
    setClosesOnPressOutside(true);
    setBackgroundColor(0x2B2B2B);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    decrease = new NavbarButton(content);
    decrease->setText(QChar(0xF068));  // minus
    increase = new NavbarButton(content);
    increase->setText(QChar(0xF067));  // plus
    slider = new QSlider(Qt::Horizontal, content);
    // The range becomes 100..800 and a step 50. It is set before valueChanged is connected, so
    // lifting the slider from 0 to 100 announces nothing.
    slider->setRange(int(MIN_ZOOM * UNITS), int(MAX_ZOOM * UNITS));
    slider->setSingleStep(int(STEP * UNITS));
    slider->setPageStep(int(STEP * UNITS));
    slider->setMinimumWidth(200);
    slider->setFocusPolicy(Qt::NoFocus);
    row->addWidget(decrease);
    row->addWidget(slider, 1);
    row->addWidget(increase);
    setContent(content);
    connect(slider, &QSlider::valueChanged, this, [this] { commitSlider(); });
    connect(slider, &QSlider::sliderReleased, this, [this] { dispatchFinished(); });
    connect(decrease, &NavbarButton::clicked, this, [this] { decreaseZoom(); });
    connect(increase, &NavbarButton::clicked, this, [this] { increaseZoom(); });
    renewButtons();
}

double ZoomCallout::sliderValue() const { return slider->value() / double(UNITS); }

void ZoomCallout::setSliderValue(double value) {
    // NaN and infinity have no place on the slider and cannot be rounded to a whole number.
    if (!std::isfinite(value)) return;
    const int units = int(std::lround(std::clamp(value, MIN_ZOOM, MAX_ZOOM) * UNITS));
    if (units == slider->value()) {
        // The slider keeps its value (also when it held the factor to a limit): committed all the same.
        commitSlider();
        return;
    }
    slider->setValue(units);  // commits through valueChanged
}

void ZoomCallout::setCurrentZoom(double value) {
    // While m_zoom is still NaN this comparison is false, so the first finite factor gets through.
    if (!std::isfinite(value) || value == m_zoom) return;
    m_zoom = value;
    ZoomEvent e(ZoomEvent::ZOOM, value, true);
    EventDispatcher::dispatch(this, e);
    emit currentZoomChanged(value);
    // With 9 the slider stops at 800, commitSlider calls back with 8, and a second ZOOM carries 8.
    // The call after that finds 8 already stored and ends the round.
    setSliderValue(value);
}

void ZoomCallout::commitSlider() {
    renewButtons();
    setCurrentZoom(sliderValue());
}

void ZoomCallout::releaseSlider() { dispatchFinished(); }

void ZoomCallout::decreaseZoom() {
    // Steps start from the stored factor, or from the slider before one is set: 1.2 less 0.5 is
    // held to 1.
    const double from = std::isfinite(m_zoom) ? m_zoom : sliderValue();
    setCurrentZoom(std::max(MIN_ZOOM, from - STEP));
    dispatchFinished();
}

void ZoomCallout::increaseZoom() {
    const double from = std::isfinite(m_zoom) ? m_zoom : sliderValue();
    setCurrentZoom(std::min(MAX_ZOOM, from + STEP));
    dispatchFinished();
}

void ZoomCallout::dispatchFinished() {
    ZoomEvent e(ZoomEvent::ZOOM_FINISHED, sliderValue(), true);
    EventDispatcher::dispatch(this, e);
}

void ZoomCallout::renewButtons() {
    // Read from the slider, which stays within the limits even while m_zoom briefly holds a factor
    // beyond them.
    const double v = sliderValue();
    decrease->setEnabled(v > MIN_ZOOM);
    increase->setEnabled(v < MAX_ZOOM);
}
