#pragma once
// Makes the live component of a markup, by its asset's kind. A kind without
// a component (links, e-mails, go-to jumps, reader functions...) gets none:
// the page draws its hot-spot and answers its taps itself.
//
// To add a kind: derive from MarkupComponentBase (markup/MarkupComponentBase.h),
// include its header in this folder's MarkupComponentFactory.cpp and add its
// case to create().
#include <QRectF>
#include <QString>
#include <memory>

class MarkupComponentBase;
class MarkupModel;
class PageComponent;
class ViewerContext;

// What the factory knows of the markup and its page.
struct MarkupContext {
    std::shared_ptr<MarkupModel> markup;  // with its asset (never null here)
    PageComponent* page = nullptr;        // the page component, or null in tests
    ViewerContext* viewer = nullptr;      // the viewer of the page (its music player, flags...)
    QString pubFolder;                    // the issue folder
    QString baseUrl;                      // the address on the server (on-demand files)
    bool isArabic = false;                // the issue reads right to left
    QRectF rect;                          // the markup rectangle, page-image pixels
};

class MarkupComponentFactory {
public:
    // Shown: the page became current and places its markups.
    // Tapped: a tap on the markup's hot-spot asks for its player (sounds and
    // videos that do not start by themselves).
    enum class Reason { Shown, Tapped };

    // A new component (the caller owns it) placed at the markup rectangle,
    // with its issue folder, its kind's settings and then its record set;
    // null when the markup has none for this reason.
    static MarkupComponentBase* create(const MarkupContext& context, Reason reason);
};
