#pragma once
// The drop-down list from which a year or a month of a category is picked.
// The caller fills items and initialItem, listens to `closed`, opens the menu
// at the tapped button and places it on the button's top-left corner. A pick
// of another row closes it with commit true and the chosen value; a press or
// wheel turn outside closes it with commit false.
#include <QVariantList>
#include "platform/ui/Popup.h"

class QListWidget;
class QVariantAnimation;

class DateMenu : public Popup {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 40;
    static constexpr int MAX_HEIGHT = 320;
    explicit DateMenu(QWidget* parent = nullptr);

    QVariantList items;
    QVariant initialItem;

    QListWidget* list() const { return m_list; }
    // Selects a row as the user would.
    void choose(int row);

protected:
    void opened() override;
    void pressedOutside() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void list_changeHandler();
    QListWidget* m_list;
    QVariantAnimation* m_showEffect = nullptr;
    bool m_filling = false;
};
