#pragma once
// The issue-details popup; its opener sets `pub` before opening it over the
// application. It shows the issue's cover pager, name, date and
// description, the action button, the download progress and, for an issue
// that is ready when the popup opens, the favourite and trash buttons.
//
// A tap on the action button acts on the button's state (never its label):
// View dispatches on the popup a PubEvent "viewPublication" and closes
// without commit; Download dispatches "downloadPublication" and the popup
// stays open, following the issue's status and percentage; every other
// state does nothing. The trash button opens the delete choices popup above
// this one. When the issue announces "pubDeleted" the popup closes with
// commit true and that notice as data (std::shared_ptr<PubEvent>).
#include <memory>
#include "readerlibrary/components/GenericPopupContainer.h"

class DeleteActionPopup;
class Preview;
class PubActionButton;
class PublicationModel;
class QGraphicsOpacityEffect;
class QLabel;
class SimpleButton;
class ToolbarButton;

class PublicationDetails : public GenericPopupContainer {
    Q_OBJECT
public:
    explicit PublicationDetails(QWidget* parent = nullptr);
    ~PublicationDetails() override;

    // Set once, before the popup opens.
    std::shared_ptr<PublicationModel> pub;

    int padding() const { return m_padding; }

    // Parts (made when the popup opens; for tests).
    Preview* cover = nullptr;
    QLabel* title = nullptr;
    QLabel* subTitle = nullptr;
    QLabel* description = nullptr;
    QWidget* actionBtnGroup = nullptr;
    PubActionButton* actionBtn = nullptr;
    QWidget* progressGroup = nullptr;
    QWidget* progressBackground = nullptr;
    QWidget* progressForeground = nullptr;
    QLabel* percentLabel = nullptr;
    QWidget* actionGroup = nullptr;
    ToolbarButton* favoriteBtn = nullptr;
    ToolbarButton* trashBtn = nullptr;
    SimpleButton* closeBtn = nullptr;

    // The favourite button's alpha (the customer look's pin: 0.5 unless a favourite).
    double favoriteAlpha() const;
    // The filled part of the progress bar, in pixels.
    int progressWidth() const;

    void onActionButtonClicked();
    void onFavoriteClicked();
    // Opens the delete choices popup for the issue; returns it.
    DeleteActionPopup* onTrashClicked();

protected:
    void opened() override;
    void closing() override;
    void stageResized(const QSize& size) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void setupActionButtons();
    void followIssue();
    void stopFollowing();
    void updateProgress();
    void updateFavoriteIcon();
    void fitToStage();

    class QBoxLayout* m_body = nullptr;  // the cover and the texts, side by side or stacked
    bool m_built = false;
    int m_padding = 16;
    QGraphicsOpacityEffect* m_favoriteAlpha = nullptr;
    std::weak_ptr<PublicationModel> m_followed;
};
