#pragma once
// The viewer screen, pushed with the issue (std::shared_ptr<PublicationModel>
// in the view data). Setting the data marks the viewer open on that issue
// (viewingPublication of AP, the catalogue service's open issue, which
// automatic deletion spares) and loads the issue model, offering the version
// picker for an issue in several versions. Once the model is built the
// screen asks whether to resume at the last page read, or opens page 1.
// An issue that cannot be opened is reported in an alert and the screen
// closes; a close asked for while the issue still loads cancels the loading.
//
// Over the page strip lie the navigation bar (at the top; on desktop the
// strip sits below it), the section sidebar with the overlay behind it, and
// on desktop the HTML panel. Requests bubbling up from the pages and tools
// (go-to, links, page texts, galleries, the table of contents, closing) are
// handled here or passed on to the shell.
//
// Keys, while the screen is the active view on the stage and no other
// popup is up: Left/Up page left, Right/Down page right; Page Down and Space
// a page forward, Page Up a page back, in the issue's reading direction;
// Home and End the issue's first and last page; Escape: swallowed
// while zoomed, else closes an open callout, else leaves full screen, else
// closes the issue; Shift+Ctrl+D starts (asking for the delay) or ends the
// demonstration mode, which turns a page forward every n seconds and starts
// over at page 1 after the last one.
#include <QPointer>
#include <functional>
#include <memory>
#include "platform/ui/Popup.h"
#include "platform/ui/View.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

class AnnImport;
class DemoConfirm;
class Event;
class MarkupModel;
class MusicControls;
class GotoPageEvent;
class HtmlPanelContent;
class NavBar2;
class PageGroup;
class Publication;
class PublicationModel;
class QPropertyAnimation;
class QTimer;
class SectionSidebar;
class SwfWorkerManager;
class ViewerContext;

class Pubview : public View {
    Q_OBJECT
public:
    static constexpr int BUTTON_REST_MS = 150;
    static constexpr int SLIDE_MS = 250;
    // Demonstration delays accepted, in seconds.
    static constexpr int MIN_DEMO_DELAY = 1;
    static constexpr int MAX_DEMO_DELAY = 24 * 60 * 60;
    using HtmlPanelFactory = std::function<HtmlPanelContent*(QWidget* parent)>;

    // A viewer drawing its page previews with `previews`, the application's
    // queue (null: SwfWorkerManager::instance()).
    explicit Pubview(QWidget* parent = nullptr, SwfWorkerManager* previews = nullptr);
    ~Pubview() override;

    // What the viewer holds for its issue and lends its parts.
    ViewerContext* context() const { return m_context; }
    // After `importer` imported annotations, the open issue's pages redraw
    // theirs from the store. The viewer listens to the application's importer
    // from its opening on; whoever makes a later importer hands it here.
    void listenToImporter(AnnImport* importer);

    // The issue shown, from the view data (nullptr when none was given).
    std::shared_ptr<PublicationModel> pub() const;
    std::shared_ptr<Publication> publication() const { return m_publication; }
    PageGroup* pagegroup() const { return m_strip; }
    NavBar2* navbar() const { return m_navbar; }
    MusicControls* musicControls() const { return m_music; }
    SectionSidebar* sectionSidebar() const { return m_sidebar; }
    QWidget* overlay() const { return m_overlay; }
    QWidget* webviewContainer() const { return m_panelFrame; }

    // Go-to: the page address "section:page"; with `recordJumpBack` the
    // page being left becomes the navigation bar's jump-back target.
    void gotoPage(const QString& address, bool recordJumpBack = true);
    // Page turns in screen directions; false when no page lies that way.
    bool pageLeft();
    bool pageRight();
    // The reader's own turns (keys, the bar's page buttons): like pageLeft and
    // pageRight, and at the end of a section they go on into the section next
    // to it, so that turning reads the whole issue.
    bool turnLeft();
    bool turnRight();
    bool canTurnForward() const;
    bool canTurnBack() const;
    // A page turn animates (and for 150 ms after it, while the bar's page
    // buttons rest; keys may turn again as soon as the animation ends).
    bool scrolling() const { return m_scrolling; }

    // Closes the issue (at any time: a loading issue stops loading).
    void closeView();

    bool askedAboutResuming() const { return m_askedAboutResuming; }
    Popup* resumeReadingPopup() const { return m_resumePopup; }
    Popup* versionPicker() const { return m_versionPicker; }

    bool inDemoMode() const;
    // Starts the demonstration mode with a typed delay in seconds; a text
    // that is no whole number from 1 to a day is refused with a message.
    bool doDemoMode(const QString& delayText);
    void endDemoMode();
    QTimer* demoTimer() const { return m_demoTimer; }
    DemoConfirm* demoModePopup() const { return m_demoPopup; }

    bool sidebarShown() const;
    void showSectionSidebar();
    void hideSectionSidebar();
    void toggleSectionSidebar();
    bool showOverlay() const { return m_showOverlay; }
    bool sidebarAutoShown() const { return m_sidebarAutoShown; }

    // The thumbnail tools, made by whoever provides them: the page-picker
    // callout (opened on the thumbnails button when AP.usePagePickerSlider is
    // set; it closes with commit and a page address) and the drawer.
    void setThumbnailCallout(Popup* callout) { m_thumbnailCallout = callout; }
    Popup* thumbnailCallout() const { return m_thumbnailCallout; }
    void setThumbnailDrawer(QWidget* drawer) { m_thumbnailDrawer = drawer; }

    // The desktop HTML panel's content.
    void setHtmlPanelFactory(HtmlPanelFactory f) { m_htmlPanelFactory = std::move(f); }
    bool webviewInView() const { return m_webviewInView; }
    void closeHtmlPanel();

    bool keyHandlerInstalled() const { return m_keysInstalled; }

    bool backKeyPressed() override;

protected:
    void dataChanged() override;
    void addedToStage() override;
    void removedFromStage() override;
    void activated() override;
    void deactivated() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void annotationsImported();
    void buildLayout();
    void addRequestListeners();
    void startLoading();
    void cancelLoading();
    // Shows the issue's first spread while the rest of its manifest is read.
    void showFirstSpreadAhead();
    void onInit();
    void onLoadFailed(const QString& text);
    void chooseVersion(const QList<IssueVersion>& versions, std::function<void(int)> answer);
    void assignSectionAndPage();
    void askAboutResuming();
    void onGotoSectionPage(const QString& address, bool recordJumpBack);
    void scrollToThere(int direction);
    bool turnIntoNeighbourSection(bool forward);
    void onTurnFinished();
    void turnInReadingDirection(bool forward);
    // Whether the periodical's entry of the app properties sets `key` to "true".
    bool periodicalFlag(const QString& key) const;
    // The issue's first page, or with `last` its last one.
    void gotoIssueEnd(bool last);
    // Live markups and web views off the current page before a screen is pushed over it.
    void prepareForPush();
    // Opens a link of a page: the in-app browser over the viewer, or the
    // system for a phone number.
    void showUrl(const QString& url, bool isPageText);
    void checkMarkupToggleButtonEnablement();
    void cleanup();
    void handleReturnedObject();

    bool handleKey(QKeyEvent* e);
    void installKeyHandler();
    void removeKeyHandler();
    void onDemoKey();
    void demoTimerTick();

    void toggleNavbar();
    void showNavbar();
    void hideNavbar();
    void onTocClicked();
    void pushTableOfContents();
    void onThumbnailsClicked(QWidget* button);
    void hideThumbnailDrawer();
    void onOverlayTapped();
    void slide(QWidget* w, const QPoint& to, std::function<void()> done = {});
    void layoutChildren();
    QRect sidebarShownRect() const;

    void openHtmlPanel(const std::shared_ptr<MarkupModel>& markup);
    void onHtmlPanelLoaded(bool ok);
    void parkHtmlPanel();

    ViewerContext* m_context;
    PageGroup* m_strip;
    NavBar2* m_navbar = nullptr;
    SectionSidebar* m_sidebar = nullptr;
    MusicControls* m_music = nullptr;
    QWidget* m_overlay = nullptr;
    QWidget* m_panelBackdrop = nullptr;
    QWidget* m_panelFrame = nullptr;
    QPointer<HtmlPanelContent> m_panelContent;
    HtmlPanelFactory m_htmlPanelFactory;
    std::shared_ptr<Publication> m_publication;
    PageModelPtr m_currentPageTextPageModel;

    bool m_askedAboutResuming = false;
    bool m_loadingStarted = false;
    bool m_closing = false;
    bool m_scrolling = false;
    bool m_showOverlay = false;
    bool m_sidebarAutoShown = false;
    bool m_webviewInView = false;
    bool m_keysInstalled = false;
    bool m_markupsNeedRedraw = false;
    bool m_pageLeftForPush = false;
    int m_turnSerial = 0;
    int m_outgoingWidth = -1;
    QPointer<Popup> m_resumePopup;
    QPointer<Popup> m_versionPicker;
    QPointer<Popup> m_thumbnailCallout;
    QPointer<QWidget> m_thumbnailDrawer;
    DemoConfirm* m_demoPopup = nullptr;
    QTimer* m_demoTimer = nullptr;
};
