#pragma once
// The viewer's annotation parts: the layer controller of the page strip and
// the annotation bar, which lies at the bottom centre of the viewer while AP
// is in annotation mode (the navigation bar's annotation button switches it).
//
//   new AnnotationMode(viewer, strip, [viewer] { return viewer->pub(); });
#include <QObject>
#include <functional>
#include <memory>

class AP;
class AnnotationBar;
class AnnotationController;
class PageGroup;
class PublicationModel;
class QWidget;

class AnnotationMode : public QObject {
    Q_OBJECT
public:
    using PubSource = std::function<std::shared_ptr<PublicationModel>()>;
    // Made as a child of the viewer; the bar is a child widget of it.
    AnnotationMode(QWidget* viewer, PageGroup* strip, PubSource pub);

    AnnotationController* controller() const { return m_controller; }
    AnnotationBar* bar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modeChanged();
    void placeBar();

    QWidget* m_viewer;
    AP* m_ap;
    PubSource m_pub;
    AnnotationController* m_controller = nullptr;
    AnnotationBar* m_bar = nullptr;
};
