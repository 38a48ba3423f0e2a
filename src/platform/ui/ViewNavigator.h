#pragma once
// A stack of views, the top one visible. Views are pushed with data, a
// context text that the pushed view may read (context()) and a transition;
// popping hands the popped view's return object to the view beneath
// (poppedViewReturnedObject()). With no transition given, a push slides the
// new view in from the right and a pop slides back to the left.
//
//   nav->pushView(new StoreView, QVariantMap{{"selectedContainerId", 7}});
//   nav->pushView(new HomeView, "home", "slideup", ViewTransition::slideUpCover());
//   nav->popView(ViewTransition::slideDownUncover());
//
// The navigator owns its views; a popped view is deleted once its transition
// has ended. A change that starts while a transition runs first completes
// that transition.
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/core/Signal.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewTransition.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractAnimation;

class ViewNavigator : public QWidget {
    Q_OBJECT
public:
    using ViewFactory = std::function<View*()>;

    explicit ViewNavigator(QWidget* parent = nullptr);
    ~ViewNavigator() override;

    // Tab label and icon (shown by a tabbed application's tab bar).
    QString label() const { return m_label; }
    void setLabel(const QString& l) { m_label = l; }
    MultiDpiImageSource* icon() const { return m_icon; }
    void setIcon(MultiDpiImageSource* icon) { m_icon = icon; }

    // The view made when the stack is empty; made at once if it is empty now.
    void setFirstView(ViewFactory factory, const QVariant& data = {});

    void pushView(View* view, const QVariant& data = {}, const QString& context = {},
                  std::optional<ViewTransition> transition = std::nullopt);
    // Does nothing when only the first view is left.
    void popView(std::optional<ViewTransition> transition = std::nullopt);
    void popToFirstView(std::optional<ViewTransition> transition = std::nullopt);

    View* activeView() const;
    View* firstView() const;
    int length() const { return int(m_stack.size()); }
    View* viewAt(int index) const;
    // The context given with the push of the active view.
    QString context() const;

    struct ReturnedObject {
        QVariant object;
        QString context;  // the popped view's context
    };
    // What the last popped view returned; cleared by the next push.
    const std::optional<ReturnedObject>& poppedViewReturnedObject() const { return m_returned; }

    // The last change of the stack and the transition the caller asked for
    // (none: the default one).
    struct Change {
        enum class Kind { None, Push, Pop, PopToFirst };
        Kind kind = Kind::None;
        std::optional<ViewTransition> requested;
    };
    const Change& lastChange() const { return m_lastChange; }

    bool isTransitionRunning() const;
    // Jumps to the end of a running transition.
    void finishTransition();

    // Whether the navigator is the shown one (its active view is activated
    // only then). A tabbed application sets it per tab.
    void setNavigatorActive(bool active);
    bool isNavigatorActive() const { return m_navigatorActive; }

    // After every change of the active view and of its tab-bar wish.
    Signal<View*> activeViewChanged;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    struct Entry {
        QPointer<View> view;
        QString context;
    };
    void runTransition(View* incoming, View* outgoing, const ViewTransition& t, std::function<void()> done);
    void activateTop();

    QList<Entry> m_stack;
    QString m_label;
    MultiDpiImageSource* m_icon = nullptr;
    ViewFactory m_firstViewFactory;
    QVariant m_firstViewData;
    std::optional<ReturnedObject> m_returned;
    Change m_lastChange;
    QPointer<QAbstractAnimation> m_animation;
    std::function<void()> m_pendingDone;
    bool m_navigatorActive = true;
};
