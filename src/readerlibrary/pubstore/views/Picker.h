#pragma once
// The storefront's strip of the catalogue's containers. A tap selects a
// container: its description shows under the strip and PICKER_SELECTION_CHANGED
// bubbles to the store screen. See-all asks for the selected container's own
// screen ("SHOW_CONTAINER"). In the customer look the containers follow each
// other 50 times over and the strip starts centred on the middle copy. On
// desktop, previous and next buttons page a strip wider than its view while
// the pointer is over it.
#include <QPointer>
#include <QWidget>
#include "readerlibrary/models/PickerModel.h"

class DataGroup;
class ImageButton;
class QLabel;
#include <QVariantAnimation>
class SimpleButton;

class Picker : public QWidget {
    Q_OBJECT
public:
    static constexpr int KOLWEN_REPEAT = 50;
    static constexpr int GAP = 8;
    static int listHeight();

    explicit Picker(QWidget* parent = nullptr);

    PickerModelPtr pickerModel() const { return m_model; }
    void setPickerModel(const PickerModelPtr& model);
    void initiateSelectedIndex();
    // Rebuilds now when a new model waits (it also happens on its own).
    void validateNow();

    DataGroup* pickerList;
    QLabel* description;
    SimpleButton* seeAllBtn;
    ImageButton* previousButton;
    ImageButton* nextButton;
    QWidget* background;
    QWidget* kolwenBackground;

    ContainerBasePtr selectedContainer() const;
    // What the buttons do.
    void seeAllClicked();
    void previousClicked();
    void nextClicked();
    // The scroll target of the running paging animation.
    int pagingTarget() const { return m_target; }
    // How many roll-out handlers wait.
    int rollOutHandlers() const { return m_rollOutArmed ? 1 : 0; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void changeHandler(int index);
    void writeStatics();
    void playTo(int x);
    PickerModelPtr m_model;
    bool m_itemsDirty = false;
    bool m_rollOutArmed = false;
    int m_target = 0;
    QPointer<QVariantAnimation> m_anim;
};
