#pragma once
// Makes the live component of a markup, as its kind in the table of markup
// kinds (markup/kinds/MarkupKinds.cpp) says. A kind without a component
// (links, e-mails, go-to jumps, reader functions...) gets none: the page
// draws its hot-spot and answers its taps itself.
#include "readerlibrary/pubViewing/markup/kinds/MarkupKinds.h"

class MarkupComponentBase;

class MarkupComponentFactory {
public:
    using Reason = MarkupReason;

    // A new component (the caller owns it) placed at the markup rectangle,
    // with its issue folder, its kind's settings and then its record set;
    // null when the markup has none for this reason.
    static MarkupComponentBase* create(const MarkupContext& context, Reason reason);
};
