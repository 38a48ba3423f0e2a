#pragma once
// The question that starts the viewer's demonstration mode: it asks for the
// page interval in seconds. OK closes with commit true and the typed text as
// data (text, exactly as typed); cancel, a press outside and the back key
// close with commit false and no data.
#include "readerlibrary/components/GenericPopupContainer.h"

class QLabel;
class QLineEdit;

class DemoConfirm : public GenericPopupContainer {
    Q_OBJECT
public:
    static constexpr int WIDTH = 400;
    static constexpr int FONT_SIZE = 18;
    static constexpr int PADDING = 20;

    explicit DemoConfirm(QWidget* parent = nullptr);

    QLabel* message = nullptr;
    QLineEdit* delayInSeconds = nullptr;
    QLabel* secondsLabel = nullptr;
    QLabel* okButton = nullptr;
    QLabel* cancelButton = nullptr;

    bool hasInput() const { return m_hasInput.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    Bindable<bool> m_hasInput{this, QStringLiteral("hasInput")};
};
