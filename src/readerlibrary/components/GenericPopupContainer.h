#pragma once
// The base of the reader's own modal popups: opens over the application when
// no owner is given, centres itself, closes without commit on a press outside
// it and on the back key (only the topmost popup hears either), follows the
// stage's orientation and, after a stage resize, keeps within 0.9 of the
// stage and centres itself again.
#include "platform/core/Bindable.h"
#include "platform/ui/Popup.h"

class GenericPopupContainer : public Popup {
    Q_OBJECT
public:
    static inline const QString ORIENTATION_CHANGE = QStringLiteral("orientationChange");

    explicit GenericPopupContainer(QWidget* parent = nullptr);

    void open(QWidget* owner = nullptr, bool modal = true);

    // "landscape" when the stage is wider than high, else "portrait"; empty
    // until the popup first reached the stage.
    Bindable<QString> orientation{this, QStringLiteral("orientation"), ORIENTATION_CHANGE};

protected:
    void opened() override;
    void stageResized(const QSize& size) override;

private:
    void updateOrientation(const QSize& stage);
};
