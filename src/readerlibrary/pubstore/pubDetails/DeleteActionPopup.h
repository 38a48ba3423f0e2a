#pragma once
// The small modal popup of the details popup's trash button: delete only the
// issue's on-demand media (the issue stays readable; the popup closes at
// once, without commit), or the whole issue. For the whole issue it shows its
// busy indicator, waits for the "pubDeleted", dispatches a copy of
// that notice on the application object (where the bookshelf rescans) and
// closes with commit true and the data "deleted". A press outside closes it
// at any time; the copy is still sent when the deletion ends. When the
// deletion fails, the user is told and the popup closes without commit.
#include <memory>
#include "readerlibrary/components/GenericPopupContainer.h"

class MaterialButton;
class PublicationModel;
class QLabel;
class Spinner;

class DeleteActionPopup : public GenericPopupContainer {
    Q_OBJECT
public:
    static inline const QString DELETED = QStringLiteral("deleted");
    static constexpr int MIN_WIDTH = 280;

    explicit DeleteActionPopup(QWidget* parent = nullptr);
    ~DeleteActionPopup() override;

    std::shared_ptr<PublicationModel> pub;

    // Parts (for tests).
    QLabel* titleLbl = nullptr;
    MaterialButton* deleteMediaBtn = nullptr;
    MaterialButton* deletePublicationBtn = nullptr;
    Spinner* spinner = nullptr;

    bool isBusy() const { return m_busy; }

    void deleteMedia();
    void deletePublication();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void onPubDeleted();
    void onDeleteFailed();
    bool m_busy = false;
    int m_failedId = 0;
    std::weak_ptr<PublicationModel> m_watched;
};
