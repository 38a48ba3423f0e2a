#pragma once
// The reader's toggle switches: the toolkit's switch without the texts it
// writes on the track for on and off.
#include "platform/ui/ToggleSwitch.h"

class FolarioToggleSwitchSkin : public ToggleSwitchSkin {
public:
    QString selectedLabel() const override { return {}; }
    QString unselectedLabel() const override { return {}; }
};
