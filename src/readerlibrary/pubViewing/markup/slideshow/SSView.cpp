/*
 * Runs a full-screen slideshow by tying one SS item, drawn in a graphics scene, to a top and a
 * bottom bar laid over it. The data record arrives in dataChanged(), which hands it to open();
 * that loads the asset, lays everything out and goes to the requested slide. Swipes, arrow keys,
 * bar buttons and slide events all end in calls on the SS item, and its idxChanged signal brings
 * the new index back to both bars. Each way of closing goes through closeGallery(), and a page
 * request is stored before that call so that createReturnObject() can deliver it.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantMap>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoSlideEvent.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSBottomBar.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSTopBar.h"
#include "readerlibrary/utils/AP.h"

namespace {
constexpr int BARS_MS = 250;
// Horizontal travel must exceed this: 40 pixels still counts as a tap, 41 as a swipe.
constexpr int SWIPE_PX = 40;
const QString TAG = QStringLiteral("Gallery");
}  // namespace

SSView::SSView(QWidget* parent) : View(parent) {
    setTitle(QStringLiteral("Gallery"));
    setTabBarVisible(false);
    setFocusPolicy(Qt::StrongFocus);
    m_scene = new QGraphicsScene(this);
    m_stage = new QGraphicsView(m_scene, this);
    m_stage->setFrameShape(QFrame::NoFrame);
    m_stage->setBackgroundBrush(Qt::black);
    m_stage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stage->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The stage refuses focus so that key presses reach keyPressEvent() of this view instead of
    // being used for scrolling.
    m_stage->setFocusPolicy(Qt::NoFocus);
    // A graphics view receives its mouse events on the viewport, so the filter has to sit there
    // and not on the view itself.
    m_stage->viewport()->installEventFilter(this);
    m_ss = new SS(nullptr);
    m_ss->manual = true;
    m_ss->inGallery = true;
    m_scene->addItem(m_ss);
    m_top = new SSTopBar(this);
    m_bottom = new SSBottomBar(this);
    m_topAnim = new QPropertyAnimation(m_top, "pos", this);
    m_bottomAnim = new QPropertyAnimation(m_bottom, "pos", this);
    for (auto* a : {m_topAnim, m_bottomAnim}) {
        a->setDuration(BARS_MS);
        a->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The bars follow the slideshow's own signal, so whatever moved it, they are updated by this
    // one path.
    connect(m_ss, &SS::idxChanged, this, &SSView::slideChanged);
    connect(m_ss, &SS::slidesChanged, this, [this] {
        m_top->setSlides(m_ss->slides());
        m_bottom->setSlides(m_ss->slides());
    });
    connect(m_top, &SSTopBar::closeButtonClicked, this, &SSView::closeGallery);
    connect(m_bottom, &SSBottomBar::pageLeft, this, [this] { m_ss->goLeft(); });
    connect(m_bottom, &SSBottomBar::pageRight, this, [this] { m_ss->goRight(); });
    listen(
        this, GotoSlideEvent::GOTO_SLIDE,
        [this](Event& e) {
            // slideIndex counts from 0, unlike the record's slideNumber, and so goes to goTo()
            // unchanged.
            e.stopPropagation();
            m_ss->goTo(static_cast<GotoSlideEvent&>(e).slideIndex);
        },
        this);
    listen(
        this, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
        [this](Event& e) {
            e.stopPropagation();
            auto& request = static_cast<GotoPageEvent&>(e);
            // A new event with the same address is kept, not the one being dispatched. It must be
            // stored before closeGallery(), because popping the view may ask for the return
            // object.
            m_returnObject = std::make_shared<GotoPageEvent>(request.pageAddress());
            closeGallery();
        },
        this);
}

void SSView::pushOnto(ViewNavigator* navigator, bool isArabic, const std::shared_ptr<AssetModel>& asset,
                      int slideNumber, const std::shared_ptr<MarkupModel>& markup) {
    if (!navigator) {
        Log::warn(TAG, QStringLiteral("no navigator to open the gallery on"));
        return;
    }
    // dataChanged() reads these same four keys, so a key changed here must be changed there too.
    const QVariantMap record{{QStringLiteral("markupModel"), QVariant::fromValue(markup)},
                             {QStringLiteral("isArabic"), isArabic},
                             {QStringLiteral("asset"), QVariant::fromValue(asset)},
                             {QStringLiteral("slideNumber"), slideNumber}};
    navigator->pushView(new SSView, record, QString(), ViewTransition::slideUpCover());
}

SSView::~SSView() {
    // The item is taken out of the scene and deleted by hand, since removeItem() gives its
    // ownership back to the caller. This happens in the destructor body, while the scene and the
    // bars, which are children of this view, still exist.
    m_ss->release();
    m_scene->removeItem(m_ss);
    delete m_ss;
}

void SSView::dataChanged() {
    const QVariantMap record = data().toMap();
    m_asset = record.value(QStringLiteral("asset")).value<std::shared_ptr<AssetModel>>();
    m_markup = record.value(QStringLiteral("markupModel")).value<std::shared_ptr<MarkupModel>>();
    m_isArabic = record.value(QStringLiteral("isArabic")).toBool();
    // The slide may come as a number or as its text (from an HTML bundle).
    bool ok = false;
    // Going through text accepts both forms: the number 3 and the text " 3 " both give 3. A
    // missing key or text that is no number fails the conversion and falls back to slide 1.
    int slideNumber = record.value(QStringLiteral("slideNumber")).toString().trimmed().toInt(&ok);
    if (!ok) slideNumber = 1;
    open(m_asset, slideNumber);
}

void SSView::open(const std::shared_ptr<AssetModel>& asset, int slideNumber) {
    // The reading direction is set on all three parts before the asset is loaded, so whatever is
    // built from the slides can already rely on it.
    m_ss->isArabic = m_isArabic;
    m_top->isArabic = m_isArabic;
    m_bottom->isArabic = m_isArabic;
    if (!asset) Log::warn(QStringLiteral("Gallery"), QStringLiteral("opened without a slideshow: shown empty"));
    m_ss->setAssetModel(asset);
    m_ss->prepareNow();
    layoutAll();
    if (AP::i()->isKolwenStyle()) m_bottom->openCaptionAtStart();
    // Slides are counted from 1; out of range opens the nearest one.
    m_ss->goTo(slideNumber - 1);
    // Set only after the first layout, so that resizes before this point do not hide the bars.
    m_opened = true;
    showToolbars();
}

void SSView::slideChanged(int index) {
    m_top->setSlideIndex(index);
    m_bottom->setSlideIndex(index);
}

QVariant SSView::createReturnObject() {
    // An invalid variant tells the receiver that the gallery was closed without a page request.
    if (!m_returnObject) return {};
    return QVariant::fromValue(m_returnObject);
}

bool SSView::backKeyPressed() {
    closeGallery();
    return true;
}

void SSView::closeGallery() {
    // A second close, for example the back key after the close button, would otherwise pop the
    // view beneath the gallery as well.
    if (m_closed) return;
    m_closed = true;
    if (ViewNavigator* nav = navigator())
        nav->popView(ViewTransition::slideDownUncover());
    else
        hide();
}

void SSView::layoutAll() {
    m_stage->setGeometry(rect());
    // The scene is given the size of the view with its origin at 0,0, so one scene unit is one
    // pixel and the slideshow fills the stage.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), size()));
    m_ss->setPos(0, 0);
    m_ss->setSize(size());
    placeBars(m_barsShown, false);
}

// Moves both bars to their shown or hidden places. Hidden bars sit just outside the view: with a
// view 800 high and a top bar 60 high, the top bar goes to y = -60 and the bottom bar to y = 800.
// Both are raised each time to stay above the stage.
void SSView::placeBars(bool shown, bool animated) {
    const QPoint topTo(0, shown ? 0 : -m_top->height());
    const QPoint bottomTo(0, shown ? height() - SSBottomBar::BAR_HEIGHT : height());
    m_top->resize(width(), m_top->height());
    m_top->raise();
    m_bottom->raise();
    if (!animated) {
        // A running animation is stopped first, or it would go on moving the bars towards places
        // worked out for an earlier size.
        m_topAnim->stop();
        m_bottomAnim->stop();
        m_top->move(topTo);
        m_bottom->place(size(), shown);
        return;
    }
    m_bottom->resize(width(), SSBottomBar::BAR_HEIGHT);
    m_topAnim->stop();
    // Starting from the present position lets a toggle in mid-slide turn back smoothly instead of
    // jumping.
    m_topAnim->setStartValue(m_top->pos());
    m_topAnim->setEndValue(topTo);
    m_bottomAnim->stop();
    m_bottomAnim->setStartValue(m_bottom->pos());
    m_bottomAnim->setEndValue(bottomTo);
    // Each run captures its own value of shown, so the handler of the previous run is dropped;
    // otherwise handlers would pile up and an old one could put the bar back in the opposite
    // state.
    QObject::disconnect(m_bottomAnim, &QPropertyAnimation::finished, nullptr, nullptr);
    connect(m_bottomAnim, &QPropertyAnimation::finished, this, [this, shown] { m_bottom->place(size(), shown); });
    m_topAnim->start();
    m_bottomAnim->start();
}

void SSView::showToolbars() {
    m_barsShown = true;
    // The bars slide only when the gallery is on screen; before that they are put in place at
    // once.
    placeBars(true, isVisible());
}

void SSView::hideToolbars() {
    m_barsShown = false;
    placeBars(false, isVisible());
}

void SSView::toggleToolbars() {
    if (m_barsShown)
        hideToolbars();
    else
        showToolbars();
}

void SSView::resizeEvent(QResizeEvent* e) {
    View::resizeEvent(e);
    // The first resize event carries an invalid or empty old size. It only gives the gallery its
    // initial layout and must not count as a turn.
    const bool wasSized = e->oldSize().isValid() && !e->oldSize().isEmpty();
    layoutAll();
    // A turn of the device (any later resize) hides the bars.
    if (m_opened && wasSized && e->oldSize() != e->size()) hideToolbars();
}

void SSView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left) {
        m_ss->goLeft();
        e->accept();
    } else if (e->key() == Qt::Key_Right) {
        m_ss->goRight();
        e->accept();
    } else if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        closeGallery();
        e->accept();
    } else {
        View::keyPressEvent(e);
    }
}

// Tells taps from swipes on the stage. Left-button presses, moves and releases alike are consumed
// here, so the graphics view and its items do not see them.
bool SSView::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_stage->viewport()) return View::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        m_pressAt = m->position().toPoint();
        m_pressed = true;
        m_swiped = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // The page turns during the drag, as soon as the distance is passed. m_swiped then blocks
        // further turns until the next press, so one drag moves one slide at most. A press at x =
        // 200 dragged to 241 gives handleSwipe(1), dragged to 159 handleSwipe(-1).
        if (m_pressed && !m_swiped && std::abs(m->position().x() - m_pressAt.x()) > SWIPE_PX) {
            m_swiped = true;
            m_ss->handleSwipe(m->position().x() > m_pressAt.x() ? 1 : -1);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // The same test is repeated for a quick flick whose release arrives without a move event
        // far enough from the press.
        if (m_pressed && !m_swiped && std::abs(m->position().x() - m_pressAt.x()) > SWIPE_PX) {
            m_swiped = true;
            m_ss->handleSwipe(m->position().x() > m_pressAt.x() ? 1 : -1);
        }
        const bool tap = m_pressed && !m_swiped;
        m_pressed = false;
        // The tap that ends a swipe is swallowed: it does not toggle the bars.
        if (tap) toggleToolbars();
        return true;
    }
    default: return View::eventFilter(watched, e);
    }
}

void SSView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }
