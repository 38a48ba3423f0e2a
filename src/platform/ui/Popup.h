#pragma once
// A popup container: opens over an owner (the application when none is
// given), optionally modal, and reports its end with a commit flag and a data
// value (`closed` and a PopUpEvent "close" dispatched on the popup).
// While open it carries the widget property "isPopUp" = true.
//
// Only the topmost popup hears a press outside it and the back key; what it
// does with them is set per popup (closesOnPressOutside, closesOnBackKey)
// or by overriding pressedOutside() / backKeyPressed(). A modal popup keeps
// the back key from everything beneath it even when it does not use it.
//
//   auto* p = new MyPopup;
//   p->closed.add([](bool commit, const QVariant& data) { ... });
//   p->open();          // modal, over the application
//   PopUpManager::centerPopUp(p);
#include "platform/core/Signal.h"
#include <QPointer>
#include <QVariant>
#include <QWidget>

class Popup : public QWidget {
    Q_OBJECT
public:
    explicit Popup(QWidget* parent = nullptr);
    ~Popup() override;

    void open(QWidget* owner = nullptr, bool modal = true);
    void close(bool commit = false, const QVariant& data = {});
    bool isOpen() const { return m_open; }
    bool isModal() const { return m_modal; }
    QWidget* owner() const { return m_owner; }

    bool closesOnPressOutside() const { return m_closeOnPressOutside; }
    void setClosesOnPressOutside(bool v) { m_closeOnPressOutside = v; }
    bool closesOnBackKey() const { return m_closeOnBackKey; }
    void setClosesOnBackKey(bool v) { m_closeOnBackKey = v; }

    // Delete the popup after it closed (default true).
    bool deleteOnClose() const { return m_deleteOnClose; }
    void setDeleteOnClose(bool v) { m_deleteOnClose = v; }

    // Called by the popup manager for the topmost popup only.
    virtual void pressedOutside();
    // True when the popup took the key.
    virtual bool backKeyPressed();

    Signal<bool, const QVariant&> closed;
    Signal<> mouseDownOutside;

protected:
    // Hooks: after opening (the popup is on the stage), before closing, and
    // when the stage (the application) changed its size while open.
    virtual void opened() {}
    virtual void closing() {}
    virtual void stageResized(const QSize&) {}
    // The widget that had the keyboard focus when the popup opened (null when none or gone).
    QWidget* focusBeforeOpening() const { return m_focusBefore; }
    void paintEvent(QPaintEvent*) override;
    // QWidget::close() (used by code that closes every popup at once) ends the
    // popup like close(false).
    void closeEvent(QCloseEvent* e) override;

private:
    friend class PopUpManager;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_focusBefore;
    bool m_open = false;
    bool m_modal = true;
    bool m_closeOnPressOutside = false;
    bool m_closeOnBackKey = false;
    bool m_deleteOnClose = true;
};
