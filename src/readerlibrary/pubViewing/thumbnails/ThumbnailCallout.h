#pragma once
// The page-picker callout: a pop-up under the navigation bar's thumbnails
// button listing the spreads of a section. Each opening takes the section's
// spreads afresh (pageSpreads), selects the spread on screen once the list
// is laid out and follows the section's page changes while open. A tap on a
// page closes it with commit true and a GotoPageEvent (shared pointer) of
// the page's address as data, and emits pageChosen with that address; a
// press outside closes it without commit. The viewer keeps one for its life.
//
//   callout->setSection(pub->currentSection());
//   callout->setCalloutWidth(int(viewer->width() * 0.95));
//   callout->openAnchored(navbar->thumbnailsButton(), true);
#include <QList>
#include <memory>
#include "platform/ui/Callout.h"
#include "readerlibrary/pubViewing/issue/Section.h"

class DataGroup;
class QSlider;
class ThumbnailStrip;

class ThumbnailCallout : public Callout {
    Q_OBJECT
public:
    static constexpr int CONTENT_HEIGHT = 320;

    ThumbnailCallout(QWidget* parent = nullptr);
    ~ThumbnailCallout() override;

    SectionPtr section() const { return m_section.lock(); }
    void setSection(const SectionPtr& section);
    // The width the callout takes when it opens next (the viewer gives 0.95 of its own).
    void setCalloutWidth(int width);

    const QList<PageSpreadModelPtr>& pageSpreads() const { return m_pageSpreads; }
    DataGroup* list() const;
    QSlider* slider() const;
    ThumbnailStrip* strip() const { return m_strip; }

signals:
    void pageChosen(const QString& pageAddress);

protected:
    void opened() override;
    void closing() override;

private:
    void selectCurrent();
    void stopFollowing();

    QWidget* m_body;
    ThumbnailStrip* m_strip;
    std::weak_ptr<Section> m_section;
    std::weak_ptr<Section> m_followed;
    QList<PageSpreadModelPtr> m_pageSpreads;
    int m_followId = 0;
    int m_width = 800;
};
