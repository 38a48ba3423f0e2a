/*
 * Stacks a section's title, entry row and slider, and keeps the slider and the row's scroll
 * position in step. Moving the slider scrolls the row, and a scroll of the row comes back through
 * syncSlider(), which blocks the slider's signals so the two do not drive each other in circles.
 * The slider's value is the distance from the row's reading start, so a right-to-left row mirrors
 * it against the scroll maximum. That maximum is current only after the list has been validated,
 * hence validateNow() before it is read. A tap on the title leaves through the list, like a tap on
 * an entry.
 */
#include "readerlibrary/pubViewing/toc/TocSectionGroup.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include "readerlibrary/events/PageAddress.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/toc/TocEntryRenderer.h"
#include "readerlibrary/pubViewing/toc/TocSectionList.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

namespace {
constexpr int EDGE = 16;  // space above the first child and below the last
constexpr int SIDE = 20;
constexpr int TITLE_HEIGHT = 40;
constexpr int SLIDER_HEIGHT = 26;
constexpr int SPACER = 10;
constexpr int RULE = 1;
}  // namespace

TocSectionGroup::TocSectionGroup(QWidget* parent) : QWidget(parent) {
    m_title = new QLabel(this);
    QFont f = m_title->font();
    f.setPixelSize(22);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setStyleSheet(QStringLiteral("color:#ffffff;background:transparent;"));
    m_title->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter() puts the tap together from press and release.
    m_title->installEventFilter(this);
    m_list = new TocSectionList(this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height:4px;background:#5a5a5a;border-radius:2px;}"
        "QSlider::handle:horizontal{background:#f0f0f0;width:18px;margin:-7px 0;border-radius:9px;}"));
    m_slider->hide();
    // With a maximum of 400, slider value 0 puts a right-to-left row at position 400, its right
    // end, and a left-to-right row at 0.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        const int max = m_list->horizontalScrollBar()->maximum();
        m_list->setHorizontalScrollPosition(m_list->isRightToLeft() ? max - v : v);
    });
    connect(m_list, &DataGroup::scrolled, this, &TocSectionGroup::syncSlider);
    // The range follows both the row's width and its content, so either change decides anew
    // whether the slider shows.
    connect(m_list->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TocSectionGroup::measure);
}

void TocSectionGroup::setSection(const SectionPtr& section) {
    m_section = section;
    const QString name = section ? section->name : QString();
    m_title->setText(name);
    const bool arabicName = C::hasArabicText(name);
    // The section holds its issue weakly; if the issue is gone, the row is read left to right.
    const auto pub = section ? section->pub.lock() : nullptr;
    const bool rtl = pub && pub->isArabic;
    m_title->setLayoutDirection(arabicName ? Qt::RightToLeft : Qt::LeftToRight);
    // Absolute, since a label swaps left and right for right-to-left text:
    // Arabic names and every title of a right-to-left issue stand at the right edge.
    m_title->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (arabicName || rtl ? Qt::AlignRight : Qt::AlignLeft));
    // Puts value 0 at the right end of the groove, on the side of the first entry.
    m_slider->setInvertedAppearance(rtl);
    m_list->setEntries(section ? section->tableOfContents : QList<TableOfContentsEntry>(), rtl);
    // Has to follow setEntries(), because the row's height depends on whether there are entries.
    layoutParts();
    m_list->validateNow();
    // A row read right to left starts at its right end, where its first entry lies.
    if (rtl) m_list->setHorizontalScrollPosition(m_list->horizontalScrollBar()->maximum());
    measure();
    // The size hint changes when a section with entries replaces one without, so the parent layout
    // must ask again.
    updateGeometry();
}

int TocSectionGroup::rowHeight() const {
    // A section without entries keeps its title and rule; its empty row takes no room.
    return m_list->length() > 0 ? TocEntryRenderer::ENTRY_HEIGHT + 8 : 0;
}

// With entries this is 16 + 40 + 358 + 26 + 10 + 1 + 16 = 467, without them 109. The slider's
// height is counted even while it is hidden, so showing it moves nothing.
QSize TocSectionGroup::sizeHint() const {
    return QSize(600, EDGE + TITLE_HEIGHT + rowHeight() + SLIDER_HEIGHT + SPACER + RULE + EDGE);
}

void TocSectionGroup::measure() {
    m_list->validateNow();
    const int content = m_list->contentSize().width();
    m_hasScrollableContent = content > m_list->viewport()->width();
    m_slider->setVisible(m_hasScrollableContent);
    syncSlider();
}

void TocSectionGroup::syncSlider() {
    // Unblocked, setRange() and setValue() could emit valueChanged and scroll the row while it is
    // being read.
    const QSignalBlocker block(m_slider);
    const int max = m_list->horizontalScrollBar()->maximum();
    // The range goes first, since a slider clamps its value to the range it has at that moment.
    m_slider->setRange(0, max);
    m_slider->setPageStep(qMax(1, m_list->viewport()->width()));
    const int pos = m_list->horizontalScrollPosition();
    m_slider->setValue(m_list->isRightToLeft() ? max - pos : pos);
}

void TocSectionGroup::layoutParts() {
    int y = EDGE;
    m_title->setGeometry(SIDE, y, qMax(0, width() - 2 * SIDE), TITLE_HEIGHT);
    y += TITLE_HEIGHT;
    m_list->setGeometry(SIDE, y, qMax(0, width() - 2 * SIDE), rowHeight());
    y += rowHeight();
    m_slider->setGeometry(SIDE + 20, y, qMax(0, width() - 2 * SIDE - 40), SLIDER_HEIGHT);
}

void TocSectionGroup::resizeEvent(QResizeEvent*) {
    // A row read right to left keeps its distance from the right end (the slider's value).
    const int fromEnd = m_list->isRightToLeft() ? m_slider->value() : -1;
    // The new geometry can change the scroll range and so resync the slider, which is why its
    // value was read beforehand.
    layoutParts();
    m_list->validateNow();
    // Left-to-right rows carry -1 and skip this; their scroll position already counts from the
    // start.
    if (fromEnd >= 0) m_list->setHorizontalScrollPosition(m_list->horizontalScrollBar()->maximum() - fromEnd);
    measure();
}

void TocSectionGroup::paintEvent(QPaintEvent*) {
    // The rule that closes the block.
    QPainter p(this);
    // In a block 467 high the rule lies at y = 450, which is SPACER below the slider's lower edge
    // at 440.
    p.fillRect(QRect(SIDE, height() - EDGE - RULE, width() - 2 * SIDE, RULE), QColor(255, 255, 255, 60));
}

bool TocSectionGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title && m_section) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_titlePressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_titlePressed) {
            m_titlePressed = false;
            // A release outside the label ends the press without a go-to.
            if (m_title->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                m_list->dispatchGoto(PageAddress::make(m_section->name, 1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
