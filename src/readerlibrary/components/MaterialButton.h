#pragma once
// A flat text button with its caption in upper case, as in the alert dialogs.
// 36 high, at least 64 wide, 8 of padding either side of the caption; the
// caption in the material button colour, or the disabled colour. A disabled
// button takes no pointer input. Changes are applied at the next commit.
// Focus reached by Tab shows as a faint backdrop behind the caption.
#include <QAbstractButton>

class MaterialButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int BUTTON_HEIGHT = 36;
    static constexpr int MINIMUM_BUTTON_WIDTH = 64;
    static constexpr int BUTTON_PADDING = 8;
    static constexpr int FONT_SIZE = 18;

    explicit MaterialButton(QWidget* parent = nullptr);

    QString caption() const { return m_text; }
    void setCaption(const QString& text);
    bool disabled() const { return m_disabled; }
    void setDisabled(bool v);
    // The colour the caption is drawn in now.
    quint32 captionColor() const;
    // The caption as shown (upper case), after the last commit.
    QString shownCaption() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void scheduleCommit();
    void commitProperties();
    QString m_text;
    QString m_shown;
    bool m_disabled = false;
    bool m_appliedDisabled = false;
    bool m_commitPending = false;
    bool m_focusShown = false;
};
