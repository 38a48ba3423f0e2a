/*
 * Builds a bar of four buttons and slides two panels, its siblings in the same parent, out from
 * behind it. Slides and index come in through setSlides() and setSlideIndex() and are handed on to
 * both panels; the arrows only emit pageLeft() and pageRight(), so the index changes only when the
 * owner calls back. A tap on a panel button goes through setPanel(), which records the open panel,
 * recolours the buttons and restarts the animations in placePanels(). Panel positions derive from
 * the bar's own y, so the bar has to be placed first.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSBottomBar.h"
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/slideshow/GalleryIcons.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSCaption.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnails.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"

namespace {
constexpr int PANEL_MS = 250;

// Callers may pass QColor::rgb(), whose top byte is alpha; the mask drops it, and zeros pad the
// rest to six digits, so 0xFF0000FF becomes "#0000ff" and not "#ff".
QString buttonStyle(int size, quint32 colour) {
    return QStringLiteral(
               "QPushButton { color: #%1; background: transparent; border: none; padding: 6px 14px; "
               "font-size: %2px; }"
               "QPushButton:pressed { color: rgba(255,255,255,128); }")
        .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
        .arg(size);
}
}  // namespace

SSBottomBar::SSBottomBar(QWidget* parent) : QWidget(parent) {
    const int fontSize = AP::i()->isPhone.get() ? 16 : 20;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_thumbBtn = new QPushButton(this);
    m_captionBtn = new QPushButton(this);
    m_leftBtn = new QPushButton(GalleryIcons::make(GalleryIcons::Kind::Previous, Qt::white), QString(), this);
    m_rightBtn = new QPushButton(GalleryIcons::make(GalleryIcons::Kind::Next, Qt::white), QString(), this);
    for (QPushButton* b : {m_thumbBtn, m_captionBtn, m_leftBtn, m_rightBtn}) {
        b->setStyleSheet(buttonStyle(fontSize, 0xFFFFFF));
        b->setIconSize(QSize(26, 26));
        b->setCursor(Qt::PointingHandCursor);
    }
    layout->addWidget(m_thumbBtn);
    layout->addWidget(m_captionBtn);
    layout->addStretch(1);
    layout->addWidget(m_leftBtn);
    layout->addWidget(m_rightBtn);
    setFixedHeight(BAR_HEIGHT);
    // The panels lie in the view, above the bar.
    m_caption = new SSCaption(parent);
    m_thumbnails = new SSThumbnails(parent);
    m_caption->hide();
    m_thumbnails->hide();
    m_captionAnim = new QPropertyAnimation(m_caption, "pos", this);
    m_thumbAnim = new QPropertyAnimation(m_thumbnails, "pos", this);
    for (auto* a : {m_captionAnim, m_thumbAnim}) {
        a->setDuration(PANEL_MS);
        a->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(m_captionBtn, &QPushButton::clicked, this, &SSBottomBar::captionClicked);
    connect(m_thumbBtn, &QPushButton::clicked, this, &SSBottomBar::thumbClicked);
    connect(m_leftBtn, &QPushButton::clicked, this, &SSBottomBar::pageLeft);
    connect(m_rightBtn, &QPushButton::clicked, this, &SSBottomBar::pageRight);
    // Also gives the two panel buttons their icons, which were left out where they were created.
    paintButtons();
}

void SSBottomBar::setSlides(const QList<std::shared_ptr<Slide>>& slides) {
    m_slides = slides;
    m_caption->setSlides(slides);
    m_thumbnails->setSlides(slides);
    // Applies the kept index again, because the caption flag still describes the old list;
    // m_slides has to be stored before this.
    setSlideIndex(m_index);
}

void SSBottomBar::setSlideIndex(int index) {
    m_index = index;
    // value() yields a null pointer for an index outside the list, so an empty slideshow simply
    // counts as having no caption.
    const auto slide = m_slides.value(index);
    m_slideHasCaption = slide && slide->hasCaption;
    m_caption->setSlideIndex(index);
    m_thumbnails->setSlideIndex(index);
    // A raised caption rises again to the height of the new one.
    if (m_panel == Panel::Caption) placePanels();
}

void SSBottomBar::captionClicked() { setPanel(m_panel == Panel::Caption ? Panel::None : Panel::Caption); }
void SSBottomBar::thumbClicked() { setPanel(m_panel == Panel::Thumbnails ? Panel::None : Panel::Thumbnails); }

// Needs setSlides() first: with an empty list the first slide is null and the panel stays as it
// is.
void SSBottomBar::openCaptionAtStart() {
    const auto first = m_slides.value(0);
    if (first && first->hasCaption) setPanel(Panel::Caption);
}

void SSBottomBar::setPanel(Panel panel) {
    m_panel = panel;
    paintButtons();
    placePanels();
}

// Icon and text take the same colour, so both have to be set whenever m_panel changes. The arrows
// keep the white from the constructor.
void SSBottomBar::paintButtons() {
    const int fontSize = AP::i()->isPhone.get() ? 16 : 20;
    // The bar darkens the gallery's black stage; the open panel's button is
    // in the brand colour, lightened where it is too dark to read there.
    constexpr quint32 BAR_GROUND = 0x000000;
    auto colour = [&](bool open) { return QColor::fromRgb(open ? Colors::brandOn(BAR_GROUND) & 0xFFFFFF : 0xFFFFFF); };
    m_captionBtn->setStyleSheet(buttonStyle(fontSize, colour(m_panel == Panel::Caption).rgb()));
    m_thumbBtn->setStyleSheet(buttonStyle(fontSize, colour(m_panel == Panel::Thumbnails).rgb()));
    m_captionBtn->setIcon(GalleryIcons::make(GalleryIcons::Kind::Caption, colour(m_panel == Panel::Caption)));
    m_thumbBtn->setIcon(GalleryIcons::make(GalleryIcons::Kind::Thumbnails, colour(m_panel == Panel::Thumbnails)));
}

// In a view 600 high the bar lies at y 548 when shown and at 600, just below the edge, when not.
// The geometry is set first because placePanels() reads y().
void SSBottomBar::place(const QSize& view, bool shown) {
    setGeometry(0, shown ? view.height() - BAR_HEIGHT : view.height(), view.width(), BAR_HEIGHT);
    placePanels();
}

void SSBottomBar::placePanels() {
    QWidget* view = parentWidget();
    if (!view) return;
    const int w = view->width();
    const int barTop = y();
    // The caption gets at most half the view: in one 600 high, a text that wants 420 gets 300. The
    // texts must already be set, since they are what is measured.
    const int captionH = std::min(m_caption->wantedHeight(w), std::max(0, view->height() / 2));
    m_caption->resize(w, captionH);
    m_thumbnails->resize(w, THUMBS_HEIGHT);
    auto move = [&](QWidget* panel, QPropertyAnimation* anim, bool open, int height) {
        const QPoint target(0, open ? barTop - height : barTop);
        if (open) panel->show();
        // Keeps the panel behind the bar, so that it seems to come out from under it while
        // sliding.
        panel->stackUnder(this);
        anim->stop();
        // A visible panel goes on from where it is, so a tap in the middle of a slide causes no
        // jump; one that is not visible starts at the bar's top edge.
        anim->setStartValue(panel->isVisible() ? panel->pos() : QPoint(0, barTop));
        anim->setEndValue(target);
        // Drops the hide() connected by an earlier closing; otherwise a panel opened again would
        // vanish at the end of its slide, and each closing would add one more connection.
        QObject::disconnect(anim, &QPropertyAnimation::finished, nullptr, nullptr);
        if (!open) connect(anim, &QPropertyAnimation::finished, panel, &QWidget::hide);
        anim->start();
    };
    move(m_caption, m_captionAnim, m_panel == Panel::Caption, captionH);
    // With the bar at y 548 the open strip ends at 448, and the closed one at 548, where it is
    // hidden.
    move(m_thumbnails, m_thumbAnim, m_panel == Panel::Thumbnails, THUMBS_HEIGHT);
}

void SSBottomBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 0, 120));
    g.setColorAt(1, QColor(0, 0, 0, 200));
    p.fillRect(rect(), g);
}

void SSBottomBar::mousePressEvent(QMouseEvent* e) { e->accept(); }
void SSBottomBar::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
