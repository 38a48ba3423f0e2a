#pragma once
// The viewer screen, pushed with the issue (std::shared_ptr<PublicationModel>
// in the view data). Setting the data marks the viewer open on that issue
// (viewingPublication of AP, the catalogue service's open issue, which
// automatic deletion spares) and loads the issue model; once it is built the
// page strip shows the first section at the last page read (or page 1). An
// issue that cannot be opened is reported in an alert and the screen closes.
// Leaving the stage marks the viewer closed. The arrow keys turn the pages.
#include <memory>
#include "platform/ui/View.h"

class PageGroup;
class Publication;
class PublicationModel;

class Pubview : public View {
    Q_OBJECT
public:
    explicit Pubview(QWidget* parent = nullptr);
    ~Pubview() override;

    // The issue shown, from the view data (nullptr when none was given).
    std::shared_ptr<PublicationModel> pub() const;
    std::shared_ptr<Publication> publication() const { return m_publication; }
    PageGroup* pagegroup() const { return m_strip; }

protected:
    void dataChanged() override;
    void removedFromStage() override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onInit();
    void onLoadFailed(const QString& text);

    PageGroup* m_strip;
    std::shared_ptr<Publication> m_publication;
};
