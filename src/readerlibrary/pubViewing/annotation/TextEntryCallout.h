#pragma once
// The callout in which a label's text is typed: a text area with OK and
// Cancel. OK closes it with commit true and the text as data; Cancel and a
// press outside close it with commit false. Every change of the text is
// announced at once (textEdited), so the label shows it while it is typed.
#include "platform/ui/Callout.h"

class QPlainTextEdit;
class QPushButton;

class TextEntryCallout : public Callout {
    Q_OBJECT
public:
    explicit TextEntryCallout(QWidget* parent = nullptr);

    QPlainTextEdit* textarea = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

    QString text() const;
    void setText(const QString& text);

signals:
    void textEdited(const QString& text);

protected:
    void opened() override;
};
