#include "readerlibrary/pubViewing/toc/TocView.h"
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/thumbnails/PickerCloseButton.h"
#include "readerlibrary/pubViewing/toc/TocSectionGroup.h"
#include "readerlibrary/utils/C.h"

namespace {
constexpr quint32 TOP_FILL = 0x1E1E1E;
constexpr quint32 BODY_FILL = 0x2A2A2A;
}  // namespace

TocView::TocView(QWidget* parent) : View(parent), m_slideViewTransition(ViewTransition::slideDownUncover()) {
    setTitle(QString());
    setTabBarVisible(false);
    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroller->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;}"
                       "QScrollBar::handle:vertical{background:#6a6a6a;border-radius:4px;min-height:40px;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
    m_scroller->viewport()->setAutoFillBackground(false);
    m_container = new QWidget;
    m_container->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    m_scroller->setWidget(m_container);
    m_container->setAutoFillBackground(false);  // the view's own fill shows through
    m_scroller->viewport()->installEventFilter(this);
    // Interaction: the pointer on desktop (wheel, scroll bar); touch elsewhere drags the content.
    m_scroller->setVerticalScrollBarPolicy(C::isDesktop() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_closeBtn = new PickerCloseButton(this);
    connect(m_closeBtn, &NavbarButton::clicked, this, [this] {
        m_gtpe.reset();
        popSelf();
    });
}

TocView::~TocView() = default;

void TocView::dataChanged() {
    const auto pub = data().value<PublicationPtr>();
    if (!pub) return;
    m_pub = pub;
    if (isActive()) build();
}

void TocView::activated() { build(); }

QList<TocSectionGroup*> TocView::groups() const {
    QList<TocSectionGroup*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* g = qobject_cast<TocSectionGroup*>(m_layout->itemAt(i)->widget())) out << g;
    return out;
}

void TocView::build() {
    for (TocSectionGroup* g : groups()) {
        m_layout->removeWidget(g);
        g->hide();
        g->deleteLater();
    }
    if (m_pub) {
        int at = 0;
        for (const SectionPtr& s : m_pub->sections) {
            auto* g = new TocSectionGroup(m_container);
            g->resize(qMax(1, m_scroller->viewport()->width()), g->sizeHint().height());
            g->setSection(s);
            m_layout->insertWidget(at++, g);
            g->show();
        }
    }
    m_container->adjustSize();
    m_scroller->verticalScrollBar()->setValue(0);
    if (!m_gotoListener)
        m_gotoListener = listen(
            this, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
            [this](Event& e) {
                e.stopPropagation();
                if (m_popping) return;
                const auto* go = dynamic_cast<GotoPageEvent*>(&e);
                if (!go) return;
                m_gtpe = std::static_pointer_cast<GotoPageEvent>(go->clone());
                emit pageChosen(m_gtpe->pageAddress());
                popSelf();
            },
            this);
}

QVariant TocView::createReturnObject() {
    if (!m_gtpe) return {};
    return QVariant::fromValue(m_gtpe);
}

bool TocView::backKeyPressed() {
    m_gtpe.reset();
    popSelf();
    return true;
}

void TocView::popSelf() {
    if (m_popping) return;
    ViewNavigator* nav = navigator();
    if (!nav) return;
    m_popping = true;
    nav->popView(m_slideViewTransition);
}

void TocView::resizeEvent(QResizeEvent*) {
    m_closeBtn->move(width() - PickerCloseButton::SIZE - 12, (TOP_BAR - PickerCloseButton::SIZE) / 2);
    m_scroller->setGeometry(0, TOP_BAR, width(), qMax(0, height() - TOP_BAR));
}

void TocView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), TOP_BAR), QColor::fromRgb(TOP_FILL));
    p.fillRect(QRect(0, TOP_BAR, width(), height() - TOP_BAR), QColor::fromRgb(BODY_FILL));
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    const QRect title(20, 0, width() - 40 - PickerCloseButton::SIZE, TOP_BAR);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(tr("Contents"), Qt::ElideRight, title.width()));
}

bool TocView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroller->viewport() && event->type() == QEvent::Wheel) {
        // The content moves by twice the wheel's delta, and not at all when
        // that would pass its top or its end.
        const auto* we = static_cast<QWheelEvent*>(event);
        const double delta = we->angleDelta().y() / 120.0 * WHEEL_UNITS_PER_NOTCH;
        QScrollBar* bar = m_scroller->verticalScrollBar();
        const int maxPos = qMax(0, m_container->height() - m_scroller->viewport()->height());
        const int pos = int(bar->value() - 2 * delta);
        if (pos >= 0 && pos <= maxPos) bar->setValue(pos);
        return true;
    }
    return View::eventFilter(watched, event);
}
