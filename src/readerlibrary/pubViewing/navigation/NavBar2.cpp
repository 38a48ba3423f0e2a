/*
 * Builds the buttons of one look in three groups, wires their taps, and keeps visibility, colours
 * and positions in step with the issue, the window and the modes held by AP. The constructor fills
 * the groups before it listens to AP and runs the first refresh; the shared update methods test
 * their buttons for null because only one look exists. Showing the bar moves an event filter onto
 * its current window, which reports full-screen changes. Size changes of the bar or its groups end
 * in placeGroups(). The zoom callout can open only once setPageGroup() has supplied a strip with a
 * current page.
 */
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/ZoomEvent.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/skins/KolwenNavbarButtonSkins.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("NavBar2");

// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}

QHBoxLayout* group(QWidget* owner, QWidget*& field) {
    // The layout belongs to the new group widget, which belongs to the bar. No layout manages the
    // groups themselves, so their geometry comes from placeGroups() alone.
    field = new QWidget(owner);
    field->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(field);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}
}  // namespace

NavBar2::NavBar2(ViewerContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    AP* ap = context.ap();
    const ViewerFlags& flags = context.flags();
    m_padding = flags.phone ? 8 : 16;
    m_state = flags.kolwenStyle ? KOLWEN : NORMAL;
    setAttribute(Qt::WA_StyledBackground, false);
    // The three groups are placed by placeGroups(): the main one centred on
    // the bar whatever the side groups show.
    QHBoxLayout* left = group(this, leftGroup);
    QHBoxLayout* main = group(this, mainGroup);
    QHBoxLayout* right = group(this, rightGroup);
    if (m_state == KOLWEN)
        buildKolwen(left, main, right);
    else
        buildNormal(left, main, right);
    setFixedHeight(flags.phone ? 44 : 56);
    // Markup mode outlasts the bar: a bar made while it is on shows it at once.
    listen(
        ap, AP::IN_MARKUP_MODE_CHANGE, [this](Event&) { updateMarkupColor(); }, this);
    listen(
        ap, AP::IN_ANNOTATION_MODE_CHANGE, [this](Event&) { updateAnnotationColor(); }, this);
    // Each mode paints the bar in a colour of its own: the lit toggles follow.
    listen(
        ap, AP::TOOLBAR_COLOR_CHANGE,
        [this](Event&) {
            update();  // the bar takes the mode's colour
            updateMarkupColor();
            updateAnnotationColor();
        },
        this);
    updateMarkupColor();
    updateFullscreenGlyph();
    applyVisibilityRules();
}

NavBar2::~NavBar2() {
    // The callout is created without a parent, so deleting the bar's children would not close it.
    if (m_zoomCallout) m_zoomCallout->close(false);
}

NavbarButton* NavBar2::iconButton(QHBoxLayout* into, char16_t glyph, const QString& tip) {
    // The bar is only the first parent: addWidget() moves the button into the group widget that
    // owns the layout, so hiding a button changes that group's size hint.
    auto* b = new NavbarButton(this);
    b->setText(QString(QChar(glyph)));
    b->setToolTip(tip);
    // Replaces the padding the button chose for itself with the one taken from this bar's context.
    b->setPadding(m_padding);
    into->addWidget(b);
    return b;
}

ImageButton* NavBar2::pictureButton(QHBoxLayout* into, const QString& tip) {
    auto* b = new ImageButton(this);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // The smallest side is 32 on a phone (8 + 24) and 40 elsewhere (16 + 24).
    b->setMinimumSize(m_padding + 24, m_padding + 24);
    into->addWidget(b);
    return b;
}

void NavBar2::buildNormal(QHBoxLayout* left, QHBoxLayout* main, QHBoxLayout* right) {
    back = iconButton(left, 0xF053, localized(QStringLiteral("publication.tip.close"), tr("Close the issue")));
    shareButton = iconButton(left, 0xF1E0, localized(QStringLiteral("publication.tip.share"), tr("Share this page")));
    zoomButton = iconButton(left, 0xF00E, localized(QStringLiteral("publication.tip.zoom"), tr("Zoom")));
    jumpBack = iconButton(left, 0xF0E2, localized(QStringLiteral("publication.tip.jumpBack"), tr("Back to the page you came from")));
    musicList = iconButton(main, 0xF001, localized(QStringLiteral("publication.tip.music"), tr("Music")));
    annotationToggle = iconButton(main, 0xF040, localized(QStringLiteral("publication.tip.annotations"), tr("Annotations")));
    // A toggleable button skips the pressed and default colours during a tap, which would
    // otherwise overwrite the lit colour showing that the mode is on.
    annotationToggle->setToggleable(true);
    fitWidthToggle = iconButton(main, 0xF07E, localized(QStringLiteral("publication.tip.fitWidth"), tr("Two pages or fit width")));
    markupToggle = iconButton(main, 0xF0A6, localized(QStringLiteral("publication.tip.markups"), tr("Show interactive areas")));
    markupToggle->setToggleable(true);
    // The viewer hides it on pages without markups; it keeps its place, so
    // that the icons beside it stay where they are as the reader turns.
    QSizePolicy keepsPlace = markupToggle->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    markupToggle->setSizePolicy(keepsPlace);
    tableOfContentsButton = iconButton(main, 0xF03A, localized(QStringLiteral("publication.tip.contents"), tr("Table of contents")));
    thumbnails = iconButton(main, 0xF00A, localized(QStringLiteral("publication.tip.pages"), tr("Pages")));
    help = iconButton(main, 0xF059, localized(QStringLiteral("publication.tip.help"), tr("Help")));
    fullscreenBtn = iconButton(right, GLYPH_EXPAND, localized(QStringLiteral("publication.tip.fullScreen"), tr("Full screen")));
    demoMode = iconButton(right, 0xF144, localized(QStringLiteral("publication.tip.demo"), tr("Demonstration")));
    pageLeftBtn = iconButton(right, 0xF104, localized(QStringLiteral("publication.tip.pageLeft"), tr("Page left")));
    pageRightBtn = iconButton(right, 0xF105, localized(QStringLiteral("publication.tip.pageRight"), tr("Page right")));

    connect(back, &NavbarButton::clicked, this, &NavBar2::onBack);
    connect(shareButton, &NavbarButton::clicked, this, &NavBar2::shareCurrentPage);
    connect(zoomButton, &NavbarButton::clicked, this, [this] { onZoomTapped(zoomButton); });
    connect(jumpBack, &NavbarButton::clicked, this, &NavBar2::onJumpBack);
    connect(musicList, &NavbarButton::clicked, this, [this] { emit musicListClicked(musicList); });
    connect(annotationToggle, &NavbarButton::clicked, this, [this] {
        AP* ap = m_context.ap();
        ap->setInAnnotationMode(!ap->inAnnotationMode());
        // The mode is read back from AP after the change, so the signal carries the value AP
        // really holds.
        emit annotationModeToggled(ap->inAnnotationMode());
    });
    connect(fitWidthToggle, &NavbarButton::clicked, this,
            [this] { m_context.ap()->pageSpreadSet.set(!m_context.ap()->pageSpreadSet.get()); });
    connect(markupToggle, &NavbarButton::clicked, this,
            [this] { m_context.ap()->setInMarkupMode(!m_context.ap()->inMarkupMode()); });
    connect(tableOfContentsButton, &NavbarButton::clicked, this, &NavBar2::tocClicked);
    connect(thumbnails, &NavbarButton::clicked, this, [this] { emit thumbnailsClicked(thumbnails); });
    connect(help, &NavbarButton::clicked, this, &NavBar2::helpPressed);
    connect(fullscreenBtn, &NavbarButton::clicked, this, [this] { onFullscreenTapped(fullscreenBtn); });
    connect(pageLeftBtn, &NavbarButton::clicked, this, &NavBar2::pageLeftClicked);
    connect(pageRightBtn, &NavbarButton::clicked, this, &NavBar2::pageRightClicked);

    // Shown from the start; the rest by the rules below and by the viewer.
    jumpBack->hide();
    markupToggle->hide();
    demoMode->hide();  // the demonstration mode starts from the keyboard only
    const bool desktop = C::isDesktop();
    fullscreenBtn->setVisible(desktop);
    pageLeftBtn->setVisible(desktop);
    pageRightBtn->setVisible(desktop);
    // Read once while the bar is built; applyVisibilityRules() does not touch this button.
    annotationToggle->setVisible(m_context.ap()->annotationEnabled.get());
}

void NavBar2::buildKolwen(QHBoxLayout* left, QHBoxLayout* main, QHBoxLayout* right) {
    backQv = pictureButton(left, localized(QStringLiteral("publication.tip.close"), tr("Close the issue")));
    backQv->setSkin(std::make_unique<KolwenBackButtonNavbarSkin>());
    zoomButtonQv = iconButton(main, 0xF00E, localized(QStringLiteral("publication.tip.zoom"), tr("Zoom")));
    fitWidthToggleQv = pictureButton(main, localized(QStringLiteral("publication.tip.fitWidth"), tr("Two pages or fit width")));
    updateKolwenFitWidthSkin();
    sectionSidebarToggle = pictureButton(main, localized(QStringLiteral("publication.tip.sections"), tr("Sections")));
    sectionSidebarToggle->setSkin(std::make_unique<KolwenTocNavbarButtonSkin>());
    thumbnailsQv = pictureButton(main, localized(QStringLiteral("publication.tip.pages"), tr("Pages")));
    thumbnailsQv->setSkin(std::make_unique<KolwenThumbnailsNavbarButtonSkin>());
    helpQv = pictureButton(main, localized(QStringLiteral("publication.tip.help"), tr("Help")));
    helpQv->setSkin(std::make_unique<KolwenHelpNavbarButtonSkin>());
    fullscreenBtnQv = iconButton(right, GLYPH_EXPAND, localized(QStringLiteral("publication.tip.fullScreen"), tr("Full screen")));
    pageLeftQv = iconButton(right, 0xF104, localized(QStringLiteral("publication.tip.pageLeft"), tr("Page left")));
    pageRightQv = iconButton(right, 0xF105, localized(QStringLiteral("publication.tip.pageRight"), tr("Page right")));

    connect(backQv, &QAbstractButton::clicked, this, &NavBar2::onBack);
    connect(zoomButtonQv, &NavbarButton::clicked, this, [this] { onZoomTapped(zoomButtonQv); });
    connect(fitWidthToggleQv, &QAbstractButton::clicked, this, [this] {
        m_context.ap()->pageSpreadSet.set(!m_context.ap()->pageSpreadSet.get());
        // Must follow the flip, because the skin is picked from the value pageSpreadSet holds at
        // that moment.
        updateKolwenFitWidthSkin();
    });
    connect(sectionSidebarToggle, &QAbstractButton::clicked, this, &NavBar2::sectionSidebarClicked);
    connect(thumbnailsQv, &QAbstractButton::clicked, this, [this] { emit thumbnailsClicked(thumbnailsQv); });
    connect(helpQv, &QAbstractButton::clicked, this, &NavBar2::helpPressed);
    connect(fullscreenBtnQv, &NavbarButton::clicked, this, [this] { onFullscreenTapped(fullscreenBtnQv); });
    connect(pageLeftQv, &NavbarButton::clicked, this, &NavBar2::pageLeftClicked);
    connect(pageRightQv, &NavbarButton::clicked, this, &NavBar2::pageRightClicked);
}

void NavBar2::updateKolwenFitWidthSkin() {
    if (!fitWidthToggleQv) return;
    if (m_context.ap()->pageSpreadSet.get())
        fitWidthToggleQv->setSkin(std::make_unique<KolwenSinglePageFitWidthNavbarButtonSkin>());
    else
        fitWidthToggleQv->setSkin(std::make_unique<KolwenDoublePageFitWidthNavbarButtonSkin>());
}

// A null issue is accepted: the music and contents buttons then hide, while the section button
// keeps the visibility it had.
void NavBar2::setPub(const std::shared_ptr<Publication>& pub) {
    m_pub = pub;
    applyVisibilityRules();
}

void NavBar2::setHideFitWidthButton(bool v) {
    // The flag is stored as well as applied, because applyVisibilityRules() sets this button's
    // visibility again at each run and would otherwise undo the choice. It has no effect on the
    // KOLWEN button, which follows the window's shape.
    m_hideFitWidth = v;
    if (fitWidthToggle) fitWidthToggle->setVisible(!v);
}

void NavBar2::applyVisibilityRules() {
    // A single section leaves nothing to choose between, so the button needs at least two.
    if (sectionSidebarToggle && m_pub) sectionSidebarToggle->setVisible(m_pub->sections.size() > 1);
    // Shown only in a window wider than it is tall: 1024 x 768 shows it, while 768 x 1024 and a
    // square window hide it.
    if (fitWidthToggleQv) {
        const QWidget* stage = window();
        fitWidthToggleQv->setVisible(stage && stage->width() > stage->height());
    }
    // This build has no share sheet with a generic share: the share button never shows.
    if (shareButton) shareButton->hide();
    if (fitWidthToggle) fitWidthToggle->setVisible(!m_hideFitWidth);
    if (musicList) musicList->setVisible(m_pub && m_pub->musicList && !m_pub->musicList->isEmpty());
    // Either source is enough: a table of contents in the issue, or the section sidebar being
    // enabled with two or more sections. An issue with one section and no table of contents hides
    // the button even when the sidebar is enabled.
    if (tableOfContentsButton)
        tableOfContentsButton->setVisible(
            m_pub &&
            (m_pub->hasTableOfContents || (m_context.flags().sectionSidebarEnabled && m_pub->sections.size() > 1)));
}

void NavBar2::setJumpBack(const SectionPtr& section, int page) {
    if (!section || page < 0) return;
    // The address is the section name, a colon and the page number: page 4 of a section named News
    // gives "News:4". A later call replaces it, so there is no history of jumps. In the KOLWEN
    // look the address is kept without a button to show.
    m_sectionPage = section->name + QLatin1Char(':') + QString::number(page);
    if (jumpBack) jumpBack->show();
}

void NavBar2::onJumpBack() {
    if (m_sectionPage.isEmpty()) return;
    // create() may return null for the address; nothing is dispatched then, but the address is
    // still dropped and the button hidden. The dispatch has to come before the clearing, since
    // handling the jump can record a new address through setJumpBack().
    if (auto request = GotoPageEvent::create(m_sectionPage)) EventDispatcher::dispatch(this, *request);
    // Hidden after the jump, whatever the viewer recorded while it jumped.
    m_sectionPage.clear();
    if (jumpBack) {
        jumpBack->hide();
        jumpBack->setColor(NavbarButton::DEFAULT_COLOR);
    }
}

void NavBar2::onBack() {
    // Annotation mode lives in AP, not in the bar, so it is ended before the signal, and whoever
    // handles backPressed() finds it already off.
    m_context.ap()->setInAnnotationMode(false);
    emit backPressed();
}

// The window is asked each time instead of a flag being kept, so the answer also holds when full
// screen was entered or left by other means than the button.
bool NavBar2::stageIsFullScreen() const {
    const QWidget* stage = window();
    return stage && stage->isFullScreen();
}

// Only asks for the change. The glyph stays as it is until the window's state really changes and
// eventFilter() sees it, so a refused request leaves the right glyph in place.
void NavBar2::onFullscreenTapped(QWidget*) {
    if (stageIsFullScreen())
        emit toNormalScreen();
    else
        emit toFullscreen();
}

void NavBar2::updateFullscreenGlyph() {
    const bool full = stageIsFullScreen();
    m_fullscreenText = QString(QChar(full ? GLYPH_COMPRESS : GLYPH_EXPAND));
    if (fullscreenBtn) fullscreenBtn->setText(m_fullscreenText);
    if (fullscreenBtnQv) fullscreenBtnQv->setText(m_fullscreenText);
    // In full screen the NORMAL look loses its back button, and the left group shrinks with it.
    if (back) back->setVisible(!full);
}

quint32 NavBar2::accentColor() const { return Colors::brandOn(m_context.ap()->toolbarColor.get()); }

void NavBar2::updateMarkupColor() {
    if (markupToggle)
        markupToggle->setColor(m_context.ap()->inMarkupMode() ? accentColor() : NavbarButton::DEFAULT_COLOR);
}

void NavBar2::updateAnnotationColor() {
    if (annotationToggle)
        annotationToggle->setColor(m_context.ap()->inAnnotationMode() ? accentColor() : NavbarButton::DEFAULT_COLOR);
}

void NavBar2::onZoomTapped(NavbarButton* button) {
    // With the callout open, a tap means close; the colour and the strip's zooming state are put
    // right by the closed handler below, not here.
    if (m_zoomCallout) {
        closeZoomCallout();
        return;
    }
    // The press of this very tap closed the callout (a press outside it): it stays closed.
    if (m_zoomClosed.isValid() && m_zoomClosed.elapsed() < 400 && m_zoomClosedAnchor == button) return;
    // Without a page on screen there is nothing to zoom.
    if (!m_strip || !m_strip->getCurrentPageContainer()) return;
    // Taken from the strip before the callout exists, and handed to it once it is open, so that it
    // starts at the zoom the page already has.
    const double scale = m_strip->currentScale();
    auto* callout = new ZoomCallout;
    m_zoomCallout = callout;
    QPointer<NavbarButton> anchor(button);
    listen(
        callout, ZoomEvent::ZOOM,
        [this](Event& e) {
            // The strip is held by a QPointer and tested at each event, since it may be destroyed
            // while the callout is still open.
            if (m_strip) m_strip->zoomTo(static_cast<ZoomEvent&>(e).zoomValue);
        },
        this);
    listen(
        callout, ZoomEvent::ZOOM_FINISHED,
        [this](Event&) {
            if (m_strip) m_strip->resetZoomingState();
        },
        this);
    callout->closed.add(
        [this, anchor](bool, const QVariant&) {
            // Cleared at once, so that the next tap does not take a callout that is closed but not
            // yet deleted for an open one.
            m_zoomCallout = nullptr;
            // Starts the clock for the 400 ms test above. If a press on the zoom button closes the
            // callout and the release comes 150 ms later, that tap is refused; a tap finishing 600
            // ms after the closing opens a new callout. Until the first closing the clock is
            // invalid and the test is skipped.
            m_zoomClosed.start();
            m_zoomClosedAnchor = anchor;
            if (anchor) anchor->setColor(NavbarButton::DEFAULT_COLOR);
            // Done here as well as on ZOOM_FINISHED, because the callout can close without that
            // event having come first.
            if (m_strip) m_strip->resetZoomingState();
        },
        this);
    callout->openAnchored(button, false);
    callout->setCurrentZoom(scale);
    // This colour survives the tap that set it, because the button returns to its default colour
    // before it emits clicked().
    button->setColor(accentColor());
}

void NavBar2::closeZoomCallout() {
    if (m_zoomCallout) m_zoomCallout->close(false);
}

void NavBar2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is read from AP at each paint, so a change of toolbar colour needs no more than
    // update().
    p.fillRect(rect(), QColor::fromRgb(m_context.ap()->toolbarColor.get()));
}

void NavBar2::mousePressEvent(QMouseEvent* e) { e->accept(); }
void NavBar2::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void NavBar2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QWidget* stage = window();
    // The bar may have been moved to another window since it was last shown; the filter leaves the
    // old window before it is put on the new one, so events of only one window arrive.
    if (stage != m_stage) {
        if (m_stage) m_stage->removeEventFilter(this);
        m_stage = stage;
        // A bar without a parent is its own window, and must not filter its own events.
        if (m_stage && m_stage != this) m_stage->installEventFilter(this);
    }
    // While the bar was hidden no filter was watching, so full-screen state and window shape are
    // read afresh.
    updateFullscreenGlyph();
    applyVisibilityRules();
    placeGroups();
}

void NavBar2::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Pairs with showEvent(): clearing m_stage makes the next show install the filter again, even
    // on the same window.
    if (m_stage) m_stage->removeEventFilter(this);
    m_stage = nullptr;
}

bool NavBar2::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_stage) {
        // Full screen changes the glyph on every platform, whereas a resize reruns the visibility
        // rules only on Android, where the window's shape can turn while the bar stays visible.
        if (e->type() == QEvent::WindowStateChange)
            updateFullscreenGlyph();
        else if (e->type() == QEvent::Resize && C::isAndroid())
            applyVisibilityRules();
    }
    // The base filter returns false, so the window still handles the events watched here.
    return QWidget::eventFilter(watched, e);
}

void NavBar2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeGroups();
}

bool NavBar2::event(QEvent* e) {
    // A group whose buttons were shown or hidden asks for its new size.
    if (e->type() == QEvent::LayoutRequest) placeGroups();
    return QWidget::event(e);
}

void NavBar2::placeGroups() {
    const int h = height();
    const int margin = m_padding / 2;
    // A size hint leaves out hidden buttons, except one that retains its size, so each group is
    // exactly as wide as what it has to show.
    const int leftW = leftGroup->sizeHint().width();
    const int mainW = mainGroup->sizeHint().width();
    const int rightW = rightGroup->sizeHint().width();
    leftGroup->setGeometry(margin, 0, leftW, h);
    const int rightX = width() - margin - rightW;
    rightGroup->setGeometry(rightX, 0, rightW, h);
    // Centred on the bar; moved aside only where a side group would be under it.
    int mainX = (width() - mainW) / 2;
    // With a width of 800, padding 16 and groups of 120, 300 and 100, the right group starts at
    // 692 and the main one at 250, centred. At a width of 500 the centre gives 100, the right
    // limit lowers it to 76, and the left limit raises it to 144. The left limit is applied last,
    // so it wins when both cannot be met.
    mainX = std::min(mainX, rightX - m_padding - mainW);
    mainX = std::max(mainX, margin + leftW + m_padding);
    mainGroup->setGeometry(mainX, 0, mainW, h);
}
