#pragma once
// The viewer's navigation bar: one row of buttons across the top of the
// viewer screen, in one of two looks chosen when the bar is made ("NORMAL",
// or "KOLWEN" when AP::isKolwenStyle()). The buttons of the look not chosen
// are never made (their fields stay null).
//
// A tap raises one of the Qt signals below, which the viewer (and the tools
// that add callouts to it) connect to, or flips a mode of AP (spreads,
// markups, annotations). The bar itself opens the zoom callout on its zoom
// button and hands its factors to the page strip (setPageGroup). It also
// keeps one jump-back address: setJumpBack() shows the jump-back button, a
// tap on it dispatches a bubbling GotoPageEvent with that address from the
// bar and hides the button again.
//
// The main group of buttons stays centred on the bar while buttons of the
// side groups (the jump-back button) come and go.
//
// Taps on the bar stop there: they never reach the viewer beneath.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>
#include "readerlibrary/pubViewing/issue/Section.h"

class ImageButton;
class NavbarButton;
class PageGroup;
class Publication;
class QHBoxLayout;
class ZoomCallout;

class ViewerContext;

class NavBar2 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NORMAL = QStringLiteral("NORMAL");
    static inline const QString KOLWEN = QStringLiteral("KOLWEN");
    static constexpr char16_t GLYPH_EXPAND = 0xF065;
    static constexpr char16_t GLYPH_COMPRESS = 0xF066;
    // The colour of a lit button (a mode on, a callout open, music playing):
    // the brand colour, readable on the bar's colour of the moment.
    quint32 accentColor() const;

    // The bar of the viewer of `context` (which outlives it).
    explicit NavBar2(ViewerContext& context, QWidget* parent = nullptr);
    ~NavBar2() override;

    QString currentState() const { return m_state; }

    std::shared_ptr<Publication> pub() const { return m_pub; }
    void setPub(const std::shared_ptr<Publication>& pub);
    // The strip that the zoom callout drives.
    void setPageGroup(PageGroup* strip) { m_strip = strip; }
    PageGroup* pageGroup() const { return m_strip; }

    bool pageZoomed() const { return m_pageZoomed; }
    void setPageZoomed(bool v) { m_pageZoomed = v; }
    bool hideFitWidthButton() const { return m_hideFitWidth; }
    void setHideFitWidthButton(bool v);

    // Records the page to jump back to (nothing for a null section or a page below 0).
    void setJumpBack(const SectionPtr& section, int page);
    QString sectionPage() const { return m_sectionPage; }
    QString fullscreenBtnText() const { return m_fullscreenText; }
    int padding() const { return m_padding; }

    // The open zoom callout, or null.
    ZoomCallout* zoomCallout() const { return m_zoomCallout; }
    void closeZoomCallout();

    // Applies the visibility rules again (section count, stage shape, share).
    void applyVisibilityRules();

    // "NORMAL" look (null in the other).
    NavbarButton* back = nullptr;
    NavbarButton* shareButton = nullptr;
    NavbarButton* zoomButton = nullptr;
    NavbarButton* jumpBack = nullptr;
    NavbarButton* musicList = nullptr;
    NavbarButton* annotationToggle = nullptr;
    NavbarButton* fitWidthToggle = nullptr;
    NavbarButton* markupToggle = nullptr;
    NavbarButton* tableOfContentsButton = nullptr;
    NavbarButton* thumbnails = nullptr;
    NavbarButton* help = nullptr;
    NavbarButton* fullscreenBtn = nullptr;
    NavbarButton* pageLeftBtn = nullptr;
    NavbarButton* pageRightBtn = nullptr;
    NavbarButton* demoMode = nullptr;
    // "KOLWEN" look (null in the other).
    ImageButton* backQv = nullptr;
    NavbarButton* zoomButtonQv = nullptr;
    ImageButton* fitWidthToggleQv = nullptr;
    ImageButton* sectionSidebarToggle = nullptr;
    ImageButton* thumbnailsQv = nullptr;
    ImageButton* helpQv = nullptr;
    NavbarButton* fullscreenBtnQv = nullptr;
    NavbarButton* pageLeftQv = nullptr;
    NavbarButton* pageRightQv = nullptr;

    QWidget* leftGroup = nullptr;
    QWidget* mainGroup = nullptr;
    QWidget* rightGroup = nullptr;

signals:
    void backPressed();
    void helpPressed();
    void layoutChanged(uint value);
    void toFullscreen();
    void toNormalScreen();
    void pageLeftClicked();
    void pageRightClicked();
    // The tapped thumbnails button, as the anchor of the page picker.
    void thumbnailsClicked(QWidget* button);
    void tocClicked();
    void sectionSidebarClicked();
    void shareCurrentPage();
    // The music button was tapped (the music player callout opens on it).
    void musicListClicked(QWidget* button);
    // The annotation button flipped annotation mode (now `on`).
    void annotationModeToggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void placeGroups();
    void buildNormal(QHBoxLayout* left, QHBoxLayout* main, QHBoxLayout* right);
    void buildKolwen(QHBoxLayout* left, QHBoxLayout* main, QHBoxLayout* right);
    NavbarButton* iconButton(QHBoxLayout* into, char16_t glyph, const QString& tip);
    ImageButton* pictureButton(QHBoxLayout* into, const QString& tip);
    void onBack();
    void onFullscreenTapped(QWidget* button);
    void onJumpBack();
    void onZoomTapped(NavbarButton* button);
    void updateFullscreenGlyph();
    void updateMarkupColor();
    void updateAnnotationColor();
    void updateKolwenFitWidthSkin();
    bool stageIsFullScreen() const;

    QString m_state = NORMAL;
    std::shared_ptr<Publication> m_pub;
    QPointer<PageGroup> m_strip;
    QPointer<ZoomCallout> m_zoomCallout;
    QElapsedTimer m_zoomClosed;
    QPointer<NavbarButton> m_zoomClosedAnchor;
    QPointer<QWidget> m_stage;
    bool m_pageZoomed = false;
    bool m_hideFitWidth = false;
    ViewerContext& m_context;
    int m_padding = 16;
    QString m_fullscreenText;
    QString m_sectionPage;
};
