/*
 * Shows a download queue as painted rows and keeps them current along two paths. A queue change
 * runs from queueChanged through numberOfDownloadsChanged() to commitProperties(), which replaces
 * the rows; a change within one issue reaches its row's setData() and repaints that row alone.
 * Presses go the other way: the row tests its two control rectangles and calls the queue or the
 * issue. Two flags carry state between turns of the event loop, one for a rebuild still due and
 * one for a close that must wait until the callout is open.
 */
#include "readerlibrary/pubstore/callouts/DownloadsCallout.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include "platform/core/Bindable.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/Density.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/skins/FolarioCalloutSkin.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

// ---------------------------------------------------------------- row

DownloadRenderer::DownloadRenderer(DownloadManager* queue, QWidget* parent)
    : QWidget(parent), m_queue(queue) {
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering over a control.
    setMouseTracking(true);
    setMinimumSize(minimumSizeHint());
    // As wide as the name asks, at least the minimum; the callout may give less.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DownloadRenderer::minimumSizeHint() const {
    return QSize(Density::px(ROW_WIDTH), Density::px(ROW_HEIGHT));
}

// At a density of one, a name 340 wide asks for 342, while a name 200 wide stays at the row's 300.
QSize DownloadRenderer::sizeHint() const {
    // One pixel on either side, so that the name's last letter is never cut.
    const int nameWidth = QFontMetrics(nameFont()).horizontalAdvance(m_name) + 2;
    return QSize(qMax(Density::px(ROW_WIDTH), nameWidth), Density::px(ROW_HEIGHT));
}

// Measuring, cutting and painting the name share this font; with different fonts the measured
// width would not fit the drawn text.
QFont DownloadRenderer::nameFont() const {
    QFont nf = font();
    nf.setPixelSize(Density::px(16));
    return nf;
}

QRect DownloadRenderer::nameRect() const {
    const int lineH = Density::px(LINE_HEIGHT);
    return QRect(0, lineH, width(), lineH);
}

QString DownloadRenderer::shownName() const {
    return QFontMetrics(nameFont()).elidedText(m_name, nameRightAligned() ? Qt::ElideLeft : Qt::ElideRight,
                                               nameRect().width());
}

// Serves the first fill and each later change notice. For the issue already held it registers no
// second listener and just compares the fields, so a notice that alters nothing shown causes no
// repaint.
void DownloadRenderer::setData(const PublicationModelPtr& pub) {
    if (!pub) return;
    if (pub != m_pub) {
        // The listener on the former issue must go first, or its changes would keep calling this
        // row. m_watched turns null by itself if that object is gone.
        if (m_watched) EventDispatcher::of(m_watched)->removeEventListeners(PropertyChangeEvent::Type, this);
        m_pub = pub;
        m_watched = pub.get();
        // Every change of the fields reaches the row again.
        listen(
            pub.get(), PropertyChangeEvent::Type, [this](Event&) { setData(m_pub); }, this);
    }
    setPercentComplete(pub->percent_downloaded());
    setStatus(pub->status());
    // Only the name affects the width the row asks for, so it alone needs updateGeometry(); the
    // two setters above ask for a repaint themselves.
    if (m_name != pub->name()) {
        m_name = pub->name();
        updateGeometry();
        update();
    }
}

// Limited before it is compared: 140 becomes 100, and a row already at 100 is not painted again.
// paintEvent() relies on this range to keep the fill inside the bar.
void DownloadRenderer::setPercentComplete(int percent) {
    percent = qBound(0, percent, 100);
    if (percent == m_percent) return;
    m_percent = percent;
    update();
}

void DownloadRenderer::setStatus(const QString& status) {
    if (status == m_status) return;
    m_status = status;
    update();
}

// Decides both the glyph and what a press does, so the two cannot disagree. An issue set aside
// counts as well.
bool DownloadRenderer::countsAsPaused() const {
    return m_status == DownloadStatus::PAUSED || m_status == DownloadStatus::QUEUED ||
           m_status == DownloadStatus::SET_ASIDE;
}

// A queued or set-aside issue shows a text in place of its number; a paused one keeps its
// percentage.
QString DownloadRenderer::percentText() const {
    if (m_status == DownloadStatus::QUEUED) return RM::s(QStringLiteral("storefront.item.downloadingStatus"));
    if (m_status == DownloadStatus::SET_ASIDE) return RM::s(QStringLiteral("downloading.SetAside"));
    return QString::number(m_percent) + QStringLiteral(" %");
}

bool DownloadRenderer::nameRightAligned() const { return C::hasArabicText(m_name); }

// Painting, cursor and presses all use these rectangles, so a change here moves them together. At
// a density of one this control spans 200 to 250 and the delete control 250 to 300, also in a
// wider row.
QRect DownloadRenderer::playPauseRect() const {
    return QRect(Density::px(BAR_WIDTH), 0, Density::px(CONTROL_WIDTH), Density::px(LINE_HEIGHT));
}

QRect DownloadRenderer::deleteRect() const {
    return QRect(Density::px(BAR_WIDTH + CONTROL_WIDTH), 0, Density::px(CONTROL_WIDTH),
                 Density::px(LINE_HEIGHT));
}

void DownloadRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int barW = Density::px(BAR_WIDTH), lineH = Density::px(LINE_HEIGHT);
    const QRect bar(0, 0, barW, lineH);
    p.fillRect(bar, QColor::fromRgb(TRACK_COLOR));
    // Multiplied before dividing, since the arithmetic is in integers: a bar of 200 at 42 percent
    // fills 84, whereas 42 / 100 alone would give 0.
    p.fillRect(QRect(0, 0, barW * m_percent / 100, lineH), QColor::fromRgb(Colors::BRAND_COLOR.get()));

    QFont f = font();
    f.setPixelSize(Density::px(14));
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, int(255 * 0.87)));
    // Drawn after both fills, so that the text lies over the track and the filled part alike.
    p.drawText(bar, Qt::AlignCenter, percentText());

    const QColor text = QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get());
    // The glyphs are private-use code points, which have their pictures only in the icon font.
    p.setFont(IconFont::font(Density::px(18)));
    p.setPen(text);
    p.drawText(playPauseRect(), Qt::AlignCenter, QString(playPauseGlyph()));
    p.drawText(deleteRect(), Qt::AlignCenter, QString(TRASH_GLYPH));

    p.setFont(nameFont());
    const Qt::Alignment align = (nameRightAligned() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p.drawText(nameRect(), align | Qt::TextSingleLine, shownName());
}

void DownloadRenderer::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const bool overControl = playPauseRect().contains(at) || deleteRect().contains(at);
    setCursor(overControl ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DownloadRenderer::mousePressEvent(QMouseEvent* e) {
    // The press goes no further than the row.
    e->accept();
    // A press on the bar or the name matches neither rectangle and ends here without effect.
    const QPoint at = e->position().toPoint();
    if (playPauseRect().contains(at))
        playPausePressed();
    else if (deleteRect().contains(at))
        deletePressed();
}

// Acts on the status the row shows at the moment of the press. The row does not change its own
// status here; a new one reaches it through setData().
void DownloadRenderer::playPausePressed() {
    if (!m_pub || !m_queue) return;
    // A copy: the queue may rebuild the list, and this row with it.
    const PublicationModelPtr pub = m_pub;
    if (countsAsPaused())
        m_queue->downloadPub(pub);
    else
        m_queue->pauseDownloadPub(pub);
}

// Unlike the play/pause control this needs no queue, because the request goes to the issue itself.
void DownloadRenderer::deletePressed() {
    if (!m_pub) return;
    const PublicationModelPtr pub = m_pub;
    pub->deleteFromDevice();
}

// ---------------------------------------------------------------- callout

DownloadsCallout::DownloadsCallout(DownloadManager* queue, QWidget* parent)
    : Callout(parent), m_queue(queue ? queue : DownloadManager::i()) {
    setObjectName(QStringLiteral("downloadsCallout"));
    // Escape closes it as a press outside does, before it can reach the view beneath.
    setClosesOnBackKey(true);
    FolarioCalloutSkin::apply(this);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int inset = Density::px(FolarioCalloutSkin::BORDER_THICKNESS + SPACING);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(Density::px(SPACING));
    // Keeps the content from being squeezed below what the title and rows need.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    m_title = new QLabel(RM::s(QStringLiteral("downloads.title")), content);
    m_title->setObjectName(QStringLiteral("title"));
    QFont tf = m_title->font();
    tf.setPixelSize(Density::px(18));
    tf.setBold(true);
    m_title->setFont(tf);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get()));
    m_title->setPalette(tp);
    column->addWidget(m_title);

    m_list = new QWidget(content);
    m_list->setObjectName(QStringLiteral("downloadList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Density::px(SPACING));
    column->addWidget(m_list);
    // The margins add the inset again on both sides, so the content comes to at least MIN_WIDTH:
    // with an inset of 12, the title takes 256 of the 280.
    m_title->setMinimumWidth(Density::px(MIN_WIDTH) - 2 * inset);
    setContent(content);

    // The watch reports the queue's length now and after every change.
    if (m_queue) {
        connect(m_queue, &DownloadManager::queueChanged, this,
                [this] { numberOfDownloadsChanged(int(m_queue->downloaders().size())); });
        numberOfDownloadsChanged(int(m_queue->downloaders().size()));
    } else {
        // No queue is treated like an empty one, so the callout closes once it has opened.
        numberOfDownloadsChanged(0);
    }
}

DownloadsCallout::~DownloadsCallout() = default;

// Skips null downloaders and those without an issue, so the result can be shorter than the queue:
// three downloaders, one of them without an issue, give two rows.
QList<PublicationModelPtr> DownloadsCallout::buildPubArray() const {
    QList<PublicationModelPtr> pubs;
    if (!m_queue) return pubs;
    for (PublicationDownloader* d : m_queue->downloaders())
        if (d && d->pub) pubs.append(d->pub);
    return pubs;
}

// Read from the layout, which is the one record of the rows; a row taken out of it is gone from
// here at once, even before it is deleted.
QList<DownloadRenderer*> DownloadsCallout::rows() const {
    QList<DownloadRenderer*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* r = qobject_cast<DownloadRenderer*>(m_rows->itemAt(i)->widget())) out.append(r);
    return out;
}

void DownloadsCallout::numberOfDownloadsChanged(int count) {
    m_countChanged = true;
    if (count == 0) {
        // Made for an empty queue: it closes as soon as it is open.
        if (isOpen())
            QTimer::singleShot(0, this, [this] {
                // Asked again, because something else may have closed the callout before this turn
                // came.
                if (isOpen()) close();
            });
        else
            m_closeWhenOpen = true;
        return;
    }
    // A queue that fills again before the callout opens cancels the waiting close.
    m_closeWhenOpen = false;
    // One rebuild for however many changes arrive in one turn.
    QTimer::singleShot(0, this, [this] { commitProperties(); });
    if (rows().isEmpty())
        commitProperties();  // the first list at once, so that the callout opens at its size
}

// Runs once for a burst of changes: three changes in one turn schedule three calls, the first
// clears the flag and the other two return here.
void DownloadsCallout::commitProperties() {
    if (!m_countChanged) return;
    m_countChanged = false;
    const QList<PublicationModelPtr> pubs = buildPubArray();
    // Rows are made anew for the new list; the old ones go.
    for (DownloadRenderer* r : rows()) {
        m_rows->removeWidget(r);
        // Deletion waits for the event loop, so the old row is hidden now; otherwise it would
        // still be seen beside the new ones.
        r->hide();
        r->deleteLater();
    }
    for (const PublicationModelPtr& pub : pubs) {
        auto* row = new DownloadRenderer(m_queue, m_list);
        row->setData(pub);
        m_rows->addWidget(row);
        row->show();  // counted by the size at once, not at the next turn
    }
    if (QLayout* l = content() ? content()->layout() : nullptr) {
        // The layout is worked out now, and the list sized before the content around it, so that
        // the callout's own size below already counts the new rows.
        l->invalidate();
        l->activate();
    }
    m_list->adjustSize();
    if (content()) content()->adjustSize();
    // The callout's size follows its rows: placed again against its button.
    if (isOpen())
        updatePosition();
    else
        adjustSize();
}

void DownloadsCallout::opened() {
    Callout::opened();
    if (m_closeWhenOpen)
        QTimer::singleShot(0, this, [this] {
            // The close waits one turn so that opening can finish first.
            if (isOpen()) close();
        });
}
