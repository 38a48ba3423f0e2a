/*
 * Shows one spread as two page columns, a picture above a label, and asks again for pictures that
 * fail to load. setData() stores the spread, raises pageSpreadChanged and runs commitProperties(),
 * which hands the pages to the columns and lays them out. A failed column tries again on a timer
 * or, while the page's movie waits with the preview worker, on the worker's notice. m_failed
 * survives hiding, so the attempts resume when the column is shown. A tap on a column is
 * dispatched as a PageItemClickEvent.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailRenderer.h"
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("ThumbnailRenderer");
constexpr int PAD = 8;

void setLabelLook(QLabel* l, bool selected) {
    QFont f = l->font();
    f.setBold(selected);
    f.setPixelSize(14);
    l->setFont(f);
    const quint32 c = selected ? ThumbnailRenderer::highlightColor() : 0xE8E8E8u;
    // Padding to six digits keeps leading zeros: 0x00AB12 becomes #00ab12, where the bare number
    // would give the different colour #ab12 or none.
    l->setStyleSheet(
        QStringLiteral("color:#%1;background:transparent;").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}
}  // namespace

ThumbnailColumn::ThumbnailColumn(QWidget* parent) : QWidget(parent) {
    m_image = new ImageDisplay(this);
    // Picture and label let the mouse through, so the column itself sees both press and release of
    // a tap.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setSmooth(true);
    m_image->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLabelLook(m_label, false);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ThumbnailColumn::onRetryTimer);
    connect(m_image, &ImageDisplay::failed, this, &ThumbnailColumn::onFailed);
    connect(m_image, &ImageDisplay::loaded, this, [this] {
        m_failed = false;
        stopRetrying();
    });
    setCursor(Qt::PointingHandCursor);
}

// Removes the subscription at the worker, whose callback holds this column.
ThumbnailColumn::~ThumbnailColumn() { stopRetrying(); }

void ThumbnailColumn::setPictureAlignment(Qt::Alignment a) {
    m_alignment = a;
    m_image->setAlignment(a);
    // Called directly to lay the parts out again without a change of size; the handler does not
    // use its event.
    resizeEvent(nullptr);
}

// Where the page's picture lies, worked out from the page's layout size and so known before the
// picture is loaded. In a 200 by 200 box a 600 by 800 page becomes 150 by 200, at x 25 when
// centred, 0 at the left and 50 at the right. A wide page stands on the bottom edge of the box.
QRect ThumbnailColumn::pictureRect() const {
    const QRect box(0, 0, width(), qMax(0, height() - LABEL_HEIGHT));
    const PageModelPtr page = m_page.lock();
    if (!page || box.isEmpty()) return box;
    const QSize s = page->layoutSize().toSize().scaled(box.size(), Qt::KeepAspectRatio);
    int x = (box.width() - s.width()) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = box.width() - s.width();
    return QRect(x, box.height() - s.height(), s.width(), s.height());
}

void ThumbnailColumn::showPage(const PageModelPtr& page) {
    // The same page again keeps its picture and its retries. A null page does not stop here, so a
    // column whose page has died is still cleared.
    if (page == m_page.lock() && page) return;
    // Ends the waiting for the former page, so that its timer or notice cannot trigger a load for
    // the new one.
    stopRetrying();
    m_page = page;
    m_failed = false;
    m_attempts = 0;
    m_source = page ? page->thumbnailUrl : QString();
    m_label->setText(page ? page->displayName : QString());
    // The label is centred under the picture, whose place depends on the new page's proportions.
    resizeEvent(nullptr);
    m_image->clear();
    load();
}

void ThumbnailColumn::load() {
    if (m_source.isEmpty()) return;
    // The viewer's cache, once the column lies in its picker.
    if (!m_thumbnails)
        if (ViewerContext* viewer = ViewerContext::of(this)) {
            m_thumbnails = viewer->thumbnails();
            m_previews = viewer->previews();
            // Done before setSource() below, so that this load already goes through the shared
            // cache. Until a viewer is found, the lookup is repeated at each load.
            m_image->setLoader(m_thumbnails->loader());
        }
    ++m_attempts;
    m_image->clear();
    m_image->setSource(m_source);
}

void ThumbnailColumn::setSelected(bool selected) { setLabelLook(m_label, selected); }

void ThumbnailColumn::onFailed(const QString& source, const QString& error) {
    // A late failure of a page the column no longer shows must not start retries for the present
    // one.
    if (source != m_source) return;
    // Noted before the visibility check, because showEvent() relies on it to ask again for a
    // picture that failed while hidden.
    m_failed = true;
    if (m_attempts == 1) Log::info(TAG, QStringLiteral("thumbnail not loaded, trying again: %1").arg(error));
    if (!isVisible() || !m_page.lock()) return;  // tried again once shown
    if (m_previews && movieQueued()) {
        // The worker writes the thumbnail with the preview: wait for its notice.
        if (!m_waitingForWorker) {
            // The flag keeps repeated failures from subscribing twice and tells stopRetrying()
            // that there is a subscription to remove.
            m_waitingForWorker = true;
            m_previews->pageProcessed.add([this](const QString& name) { onPageProcessed(name); }, this);
        }
        // The timer backs up the notice: if the job leaves the queue without one, onRetryTimer()
        // finds out and loads again.
        m_retry.start(QUEUE_CHECK_MS);
        return;
    }
    m_retry.start(RETRY_MS);
}

bool ThumbnailColumn::movieQueued() const {
    const PageModelPtr page = m_page.lock();
    return page && m_previews && !page->swfFile.isEmpty() && m_previews->hasJob(page->swfFile);
}

void ThumbnailColumn::onPageProcessed(const QString& previewName) {
    const PageModelPtr page = m_page.lock();
    if (!page) return;
    // Notices arrive for other pages as well. The column tries again when the name is that of its
    // own preview file, compared without the folder, or when its movie is no longer queued.
    if (previewName == QFileInfo(page->previewFile).fileName() || !movieQueued()) retry();
}

void ThumbnailColumn::onRetryTimer() {
    // The timer serves two ends: checking the queue while a notice is awaited, and the plain delay
    // between attempts. Once the movie has left the queue, both lead to retry().
    if (m_waitingForWorker && movieQueued()) {
        m_retry.start(QUEUE_CHECK_MS);  // still queued: keep waiting for the notice
        return;
    }
    retry();
}

void ThumbnailColumn::retry() {
    stopRetrying();
    // A hidden column keeps m_failed set and is tried again when shown; a notice that comes after
    // a successful load finds it false and does nothing.
    if (!isVisible() || !m_page.lock() || !m_failed) return;
    // Cleared before load(), since a new failure sets it again.
    m_failed = false;
    load();
}

void ThumbnailColumn::stopRetrying() {
    m_retry.stop();
    if (m_waitingForWorker) {
        m_waitingForWorker = false;
        if (m_previews) m_previews->pageProcessed.removeAll(this);
    }
}

void ThumbnailColumn::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A picture that failed while hidden is asked for again now.
    if (m_failed && !m_retry.isActive() && !m_waitingForWorker) retry();
}

void ThumbnailColumn::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Hidden columns neither poll nor listen; m_failed stays as it is for showEvent().
    stopRetrying();
}

void ThumbnailColumn::resizeEvent(QResizeEvent*) {
    m_image->setGeometry(0, 0, width(), qMax(0, height() - LABEL_HEIGHT));
    // The label sits centred under the page's picture, not under the column.
    const QRect pic = pictureRect();
    // The label reaches 10 pixels past the picture on both sides: a picture at x 25 and 150 wide
    // gets a label at 15, 170 wide.
    m_label->setGeometry(pic.x() - 10, height() - LABEL_HEIGHT, pic.width() + 20, LABEL_HEIGHT);
}

void ThumbnailColumn::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
}

void ThumbnailColumn::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) return e->ignore();
    m_pressed = false;
    // Letting go outside the column cancels the tap.
    if (rect().contains(e->position().toPoint())) emit tapped();
}

ThumbnailRenderer::ThumbnailRenderer(QWidget* parent) : QWidget(parent) {
    m_leftThumb = new ThumbnailColumn(this);
    m_rightThumb = new ThumbnailColumn(this);
    m_leftThumb->hide();
    m_rightThumb->hide();
    connect(m_leftThumb, &ThumbnailColumn::tapped, this, [this] { columnTapped(m_leftThumb); });
    connect(m_rightThumb, &ThumbnailColumn::tapped, this, [this] { columnTapped(m_rightThumb); });
    resize(SPREAD_WIDTH, RENDERER_HEIGHT);
}

QSize ThumbnailRenderer::sizeHint() const {
    const bool both = ps && ps->left && ps->right;
    return QSize(both ? SPREAD_WIDTH : COLUMN_WIDTH, RENDERER_HEIGHT);
}

void ThumbnailRenderer::setData(const QVariant& data) {
    // A taken-away item, or the spread shown, changes nothing.
    if (!data.isValid()) return;
    // A valid value of another type also converts to a null pointer and is treated as a blank
    // cell.
    const auto spread = data.value<PageSpreadModelPtr>();
    if (spread == ps) return;
    if (!spread) {
        // A blank cell (a grid laid out right to left fills its last row from the right).
        m_data = data;
        // A blank cell is cleared right here and not through commitProperties(), which reads the
        // pages of ps and so needs a spread.
        ps = nullptr;
        m_leftSource = m_rightSource = m_leftName = m_rightName = QString();
        m_leftThumb->showPage(nullptr);
        m_rightThumb->showPage(nullptr);
        m_leftThumb->hide();
        m_rightThumb->hide();
        return;
    }
    m_data = data;
    ps = spread;
    // A spread may have just one page, so the publication is taken from whichever side exists.
    const PageModelPtr first = ps->left ? ps->left : ps->right;
    const auto pub = first ? first->pub.lock() : nullptr;
    m_isArabic = pub && pub->isArabic;
    m_leftSource = ps->left ? ps->left->thumbnailUrl : QString();
    m_rightSource = ps->right ? ps->right->thumbnailUrl : QString();
    m_leftName = ps->left ? ps->left->displayName : QString();
    m_rightName = ps->right ? ps->right->displayName : QString();
    pageSpreadChanged = true;
    commitProperties();
}

void ThumbnailRenderer::commitProperties() {
    if (!pageSpreadChanged) return;
    pageSpreadChanged = false;
    ++m_commits;
    // The pages are handed over before the columns are shown; otherwise showEvent() could retry a
    // failed picture of the former page.
    m_leftThumb->showPage(ps->left);
    m_rightThumb->showPage(ps->right);
    m_leftThumb->setVisible(bool(ps->left));
    m_rightThumb->setVisible(bool(ps->right));
    updateGeometry();
    layoutColumns();
    update();
}

void ThumbnailRenderer::setSelected(bool selected) {
    m_selected = selected;
    update();
    m_leftThumb->setSelected(selected);
    m_rightThumb->setSelected(selected);
}

void ThumbnailRenderer::layoutColumns() {
    const bool left = ps && ps->left, right = ps && ps->right;
    // In a cell 300 wide with a column limit of 120, two pages take 240 and start at x 30, while a
    // single page takes 120 and starts at 90.
    const int colW = left && right ? qMin(maxColumnWidth(), width() / 2) : qMin(maxColumnWidth(), width());
    const int total = (left ? colW : 0) + (right ? colW : 0);
    const int x0 = (width() - total) / 2;
    const int h = height() - PAD;
    // Right to left: the left page of a spread lies on the right, as on the strip.
    ThumbnailColumn* first = m_isArabic ? m_rightThumb : m_leftThumb;
    ThumbnailColumn* second = m_isArabic ? m_leftThumb : m_rightThumb;
    const bool firstShown = m_isArabic ? right : left;
    const bool secondShown = m_isArabic ? left : right;
    int x = x0;
    const bool both = left && right;
    if (firstShown) {
        // The pictures of a pair are pushed towards each other so that they meet in the middle
        // like an open book; a single page is centred.
        first->setPictureAlignment(both ? (Qt::AlignRight | Qt::AlignBottom)
                                        : (Qt::AlignHCenter | Qt::AlignBottom));
        first->setGeometry(x, PAD / 2, colW, h);
        x += colW;
    }
    if (secondShown) {
        second->setPictureAlignment(both ? (Qt::AlignLeft | Qt::AlignBottom)
                                         : (Qt::AlignHCenter | Qt::AlignBottom));
        second->setGeometry(x, PAD / 2, colW, h);
    }
}

void ThumbnailRenderer::resizeEvent(QResizeEvent*) { layoutColumns(); }

quint32 ThumbnailRenderer::highlightColor() {
    // The lightest ground a selected label stands on: the plate behind the
    // selected spread (white at 30/255) over the thumbnail screen's 0x303030.
    // What reads there reads on every darker picker background too.
    constexpr quint32 LIGHTEST_PICKER_GROUND = 0x484848;
    // The ground follows from the plate: 0x30 is 48, and 48 + (255 - 48) * 30 / 255 is about 72,
    // or 0x48. The mask leaves the plain RGB value.
    return Colors::brandOn(LIGHTEST_PICKER_GROUND) & 0xFFFFFF;
}

void ThumbnailRenderer::paintEvent(QPaintEvent*) {
    // A blank cell gets no plate, even when it is selected.
    if (!m_selected || !ps) return;
    // A soft plate behind the selected spread.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 30));
    QRect r = m_leftThumb->isVisible() ? m_leftThumb->geometry() : m_rightThumb->geometry();
    if (m_leftThumb->isVisible() && m_rightThumb->isVisible())
        r = m_leftThumb->geometry().united(m_rightThumb->geometry());
    p.drawRoundedRect(r.adjusted(-4, -2, 4, 2), 6, 6);
}

void ThumbnailRenderer::columnTapped(ThumbnailColumn* column) {
    const PageModelPtr page = column->page();
    if (!page) return;
    PageItemClickEvent e(page, itemIndex());
    EventDispatcher::dispatch(this, e);
}
