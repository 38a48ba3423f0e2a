#pragma once
// The standard alert and confirmation dialog: a title, a message and two text
// buttons. It closes only by its buttons: confirm with commit true, cancel
// with commit false, neither with data. It does not centre itself on opening
// (callers centre it over the application), but re-centres at every stage
// resize while open. 280 to 400 wide, and never wider than the application.
#include "platform/core/Bindable.h"
#include "platform/ui/Popup.h"

class MaterialButton;
class QLabel;

class SimpleConfirm : public Popup {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    static constexpr int MAX_WIDTH = 400;

    explicit SimpleConfirm(QWidget* parent = nullptr);

    Bindable<QString> titleText{this, QStringLiteral("titleText")};
    Bindable<QString> messageText{this, QStringLiteral("messageText")};
    Bindable<QString> cancelText{this, QStringLiteral("cancelText")};
    Bindable<QString> confirmText;   // "button.confirm" when made
    Bindable<bool> useDarkTheme;     // usingDarkTheme of AP when made

    QLabel* titleLbl = nullptr;
    QWidget* messageGroup = nullptr;
    QLabel* messageLbl = nullptr;
    MaterialButton* cancelBtn = nullptr;
    MaterialButton* confirmBtn = nullptr;

protected:
    // While it is the topmost modal popup the dialog answers the keyboard through
    // its buttons, wherever the focus lies: Return, Enter and Space press the
    // focused button (the confirm button when it opens), Tab and Backtab go
    // round the shown buttons. The focus goes back where it was on closing.
    void opened() override;
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void stageResized(const QSize&) override;
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QWidget* m_card = nullptr;
    MaterialButton* m_keyedButton = nullptr;  // the one Return presses
};

#include "readerlibrary/utils/C.h"

// Shows the alerts of C as a SimpleConfirm with the title, the message and
// the confirm button, centred over the application.
class SimpleConfirmAlertPresenter : public AlertPresenter {
public:
    QObject* showAlert(const QString& message, const QString& title, bool modal,
                       std::function<void()> onClose) override;
};
