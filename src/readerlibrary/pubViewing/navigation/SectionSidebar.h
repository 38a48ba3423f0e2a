#pragma once
// The section sidebar: a panel over the page strip listing the sections of
// the open issue, each with its first page's thumbnail and its name. Choosing
// another section dispatches a bubbling GotoPageEvent "<name>:1" from the
// panel; the panel stays open. Taps and swipes on the panel stop there.
// Whether it is shown is the viewer's business.
#include <QLabel>
#include <QTimer>
#include <memory>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/pubViewing/issue/Section.h"

class ImageDisplay;
class Publication;

class SectionSidebarRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    static constexpr int RELOAD_DELAY_MS = 250;
    // A thumbnail that stays missing is tried this many times, then left
    // until the preview worker reports the page done.
    static constexpr int MAX_RETRIES = 40;
    static constexpr int SMALL_THUMBNAIL_HEIGHT = 254;

    explicit SectionSidebarRenderer(QWidget* parent = nullptr);
    ~SectionSidebarRenderer() override;
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    void setSelected(bool selected) override;

    SectionPtr section() const { return m_section; }
    QString imageSource() const { return m_imageSource; }
    QString currentState() const {
        return m_selected ? QStringLiteral("selected") : QStringLiteral("normal");
    }
    int reloadCount() const { return m_reloads; }
    bool reloadPending() const { return m_reloadTimer.isActive(); }

    QLabel* sectionName = nullptr;
    ImageDisplay* image = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent* e) override;

private:
    void reloadImage();
    void listenToPreviews();
    void onLoaded();
    void onFailed(const QString& error);
    QVariant m_data;
    SectionPtr m_section;
    QString m_imageSource;
    bool m_selected = false;
    int m_reloads = 0;
    int m_workerListener = -1;
    QTimer m_reloadTimer;
};

class SectionSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 220;
    static constexpr quint32 HIGHLIGHT = 0x3498DB;
    explicit SectionSidebar(QWidget* parent = nullptr);

    std::shared_ptr<Publication> pub() const { return m_pub; }
    // Builds the list anew (null empties it).
    void setPub(const std::shared_ptr<Publication>& pub);
    // Marks the current section (after the reader moved to another).
    void markCurrentSection();
    DataGroup* list = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void onSelectionChanged(int index);
    std::shared_ptr<Publication> m_pub;
};
