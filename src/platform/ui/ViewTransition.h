#pragma once
// How a view change is animated. Push: the new view slides in while the old
// one slides out. Cover: the new view slides in over the old one, which stays.
// Uncover: the old view slides out and reveals the new one beneath.
#include <QString>

struct ViewTransition {
    enum class Mode { Push, Cover, Uncover };
    enum class Direction { Left, Right, Up, Down };

    Mode mode = Mode::Push;
    Direction direction = Direction::Left;
    int durationMs = 300;

    static ViewTransition slide(Direction d, Mode m = Mode::Push) { return ViewTransition{m, d, defaultDuration()}; }
    // The new view comes in from the bottom over the current one.
    static ViewTransition slideUpCover() { return slide(Direction::Up, Mode::Cover); }
    // The current view leaves downwards and shows the one beneath.
    static ViewTransition slideDownUncover() { return slide(Direction::Down, Mode::Uncover); }

    bool operator==(const ViewTransition& o) const {
        return mode == o.mode && direction == o.direction && durationMs == o.durationMs;
    }

    // Duration used by every transition made after the call; 0 makes view
    // changes immediate (tests).
    static int defaultDuration();
    static void setDefaultDuration(int ms);

    QString toString() const;
};
