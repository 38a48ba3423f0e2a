#pragma once
// Work that waits until the application's first frame is on screen, so that
// the window paints before slow start-up work (the web engine, the start-up
// steps) holds up the one UI thread.
//
//   FirstFrame::hold();               // from now on, later() waits
//   ... make the window ...
//   FirstFrame::watch(window);        // its first painted frame releases the work
//   FirstFrame::later(view, [view] { view->makeWebView(); });
//
// Without hold() (or once released) later() runs its work at once. A window
// that is never exposed (started minimised) releases the work after
// FALLBACK_MS, so start-up never waits for a frame that does not come.
#include <QObject>
#include <functional>

class QWidget;

class FirstFrame {
public:
    static constexpr int FALLBACK_MS = 1000;

    static void hold();
    // The top-level window whose first frame releases the held work.
    static void watch(QWidget* window);
    // fn runs now when nothing is held, else after the first frame; not at
    // all when context is destroyed before. Work runs in the order given.
    static void later(QObject* context, std::function<void()> fn);
    static bool isHeld();
    // Runs the held work now (the first frame is on screen).
    static void release();
};
