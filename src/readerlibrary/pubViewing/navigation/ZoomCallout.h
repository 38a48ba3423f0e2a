#pragma once
// The zoom callout under the navigation bar's zoom button: a minus button, a
// slider from 1 to 8 and a plus button. It only reports: every new factor is
// a bubbling ZoomEvent "ZOOM" dispatched on the callout, and the end of a step
// (slider released, minus or plus tapped) a "ZOOM_FINISHED" with the slider's
// value. A press outside closes it.
//
//   auto* c = new ZoomCallout;
//   listen(c, ZoomEvent::ZOOM, [](Event& e) { ... });
//   c->openAnchored(button);
//   c->setCurrentZoom(strip->currentScale());
#include "platform/ui/Callout.h"

class NavbarButton;
class QSlider;

class ZoomCallout : public Callout {
    Q_OBJECT
public:
    static constexpr double MIN_ZOOM = 1;
    static constexpr double MAX_ZOOM = 8;
    static constexpr double STEP = 0.5;

    explicit ZoomCallout(QWidget* parent = nullptr);

    // NaN until set.
    double currentZoom() const { return m_zoom; }
    // A value equal to the current one does nothing; another is stored,
    // announced as "ZOOM", and then held to 1..8 by the slider (which may
    // announce a second "ZOOM" with the held value).
    void setCurrentZoom(double value);
    double sliderValue() const;
    void setSliderValue(double value);
    void releaseSlider();
    void decreaseZoom();
    void increaseZoom();

    NavbarButton* decrease = nullptr;
    NavbarButton* increase = nullptr;
    QSlider* slider = nullptr;

signals:
    void currentZoomChanged(double value);

private:
    void commitSlider();
    void renewButtons();
    void dispatchFinished();
    double m_zoom;
};
