/*
 * Draws one contents entry with an optional picture, an optional title and a description, and
 * passes a tap on to the section list that owns it. setData decides which parts show and whether
 * the picture must be loaded anew. A failed load sets m_failed, which lasts until a retry, a
 * successful load or a reset of the picture; while the entry is visible, a timer or the worker's
 * next processed page triggers the retry. Selection, press and hover are separate flags that
 * currentState merges and applyState turns into label colours.
 */
#include "readerlibrary/pubViewing/toc/TocEntryRenderer.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailRenderer.h"
#include "readerlibrary/pubViewing/toc/TocSectionList.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("TocEntryRenderer");
constexpr int PAD = 10;
constexpr int PICTURE_HEIGHT = 230;

QString css(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }
}  // namespace

TocEntryRenderer::TocEntryRenderer(QWidget* parent) : QWidget(parent) {
    m_img = new ImageDisplay(this);
    // The picture and both labels let the mouse through, so presses and releases arrive at the
    // entry itself.
    m_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_img->setAlignment(Qt::AlignCenter);
    m_entryName = new QLabel(this);
    m_entryName->setWordWrap(true);
    m_entryName->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_entryName->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_entryDescription = new QLabel(this);
    m_entryDescription->setWordWrap(true);
    m_entryDescription->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_entryDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont nf = m_entryName->font();
    nf.setPixelSize(16);
    nf.setBold(true);
    m_entryName->setFont(nf);
    QFont df = m_entryDescription->font();
    df.setPixelSize(13);
    m_entryDescription->setFont(df);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TocEntryRenderer::retry);
    connect(m_img, &ImageDisplay::failed, this, [this](const QString& source, const QString& error) {
        // A late failure of an earlier picture must not start retries for the entry shown now.
        if (source != m_entry.thumbnailUrl) return;
        m_failed = true;
        Log::info(TAG, QStringLiteral("entry picture not loaded: %1").arg(error));
        // A hidden entry only remembers the failure; showEvent takes it up again.
        if (!isVisible()) return;
        m_retry.start(RETRY_MS);
        // m_listening keeps repeated failures from adding the listener twice. Until load() has
        // found the viewer, m_previews is null and the timer alone drives the retries.
        if (!m_listening && m_previews) {
            m_listening = true;
            m_previews->pageProcessed.add([this](const QString&) { retry(); }, this);
        }
    });
    connect(m_img, &ImageDisplay::loaded, this, [this] {
        m_failed = false;
        stopRetrying();
    });
    setCursor(Qt::PointingHandCursor);
    resize(ENTRY_WIDTH, ENTRY_HEIGHT);
    applyState();
}

TocEntryRenderer::~TocEntryRenderer() { stopRetrying(); }

void TocEntryRenderer::setData(const QVariant& data) {
    if (!data.isValid() || !data.canConvert<TableOfContentsEntry>()) return;
    m_data = data;
    const TableOfContentsEntry entry = data.value<TableOfContentsEntry>();
    // Has to be compared before m_entry is overwritten.
    const bool samePicture = entry.thumbnailUrl == m_entry.thumbnailUrl;
    m_entry = entry;
    m_entryName->setText(entry.name);
    m_entryDescription->setText(entry.description);
    // Arabic text in either the name or the description turns both labels right to left, so they
    // stay aligned with each other.
    const bool rtl = C::hasArabicText(entry.name) || C::hasArabicText(entry.description);
    const Qt::Alignment a = Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    m_entryName->setAlignment(a);
    m_entryDescription->setAlignment(a);
    m_entryName->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_entryDescription->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_entryName->setVisible(entry.isShowingTitle);
    m_img->setVisible(entry.isShowingThumbnail);
    // Setting an entry with the same picture again leaves a loaded or loading picture alone.
    // Otherwise the retry state and the attempt count start afresh, even if the new entry shows no
    // picture.
    if (!samePicture || (!m_img->isLoaded() && !m_img->isLoading())) {
        stopRetrying();
        m_failed = false;
        m_attempts = 0;
        m_img->clear();
        if (entry.isShowingThumbnail) load();
    }
    layoutParts();
    update();
}

void TocEntryRenderer::load() {
    // An entry without a picture address makes no attempt, so it never fails and is never retried.
    if (m_entry.thumbnailUrl.isEmpty()) return;
    // The viewer's cache, once the entry lies in its table of contents.
    if (!m_thumbnails)
        if (ViewerContext* viewer = ViewerContext::of(this)) {
            m_thumbnails = viewer->thumbnails();
            m_previews = viewer->previews();
            m_img->setLoader(m_thumbnails->loader());
        }
    ++m_attempts;
    m_img->clear();
    m_img->setSource(m_entry.thumbnailUrl);
}

void TocEntryRenderer::retry() {
    // Both the timer and the worker's notice come here, and a notice may concern any page, so it
    // counts only while a failure is outstanding. When hidden, m_failed stays set for the next
    // show.
    if (!m_failed || !isVisible() || !m_entry.isShowingThumbnail) return;
    stopRetrying();
    m_failed = false;
    load();
}

void TocEntryRenderer::stopRetrying() {
    m_retry.stop();
    if (m_listening) {
        m_listening = false;
        // Removes what was registered under this entry; the destructor comes through here too, so
        // no callback to a destroyed entry is left behind.
        if (m_previews) m_previews->pageProcessed.removeAll(this);
    }
}

void TocEntryRenderer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_failed && !m_retry.isActive()) retry();
}

void TocEntryRenderer::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Ends the timer and the listening but leaves m_failed set, so the next showEvent tries again
    // at once.
    stopRetrying();
    m_hovered = m_pressed = false;
    applyState();
}

void TocEntryRenderer::setSelected(bool selected) {
    m_selected = selected;
    applyState();
}

QString TocEntryRenderer::currentState() const {
    // A press looks like a selection and outranks hovering; releasing falls back to whatever the
    // other flags say.
    if (m_selected || m_pressed) return QStringLiteral("selected");
    if (m_hovered) return QStringLiteral("hovered");
    return QStringLiteral("normal");
}

void TocEntryRenderer::applyState() {
    const bool sel = currentState() == QLatin1String("selected");
    const quint32 nameColour = sel ? ThumbnailRenderer::highlightColor() : 0xF2F2F2u;
    const quint32 descColour = sel ? ThumbnailRenderer::highlightColor() : 0xB8B8B8u;
    m_entryName->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(css(nameColour)));
    m_entryDescription->setStyleSheet(
        QStringLiteral("color:%1;background:transparent;").arg(css(descColour)));
    update();
}

void TocEntryRenderer::layoutParts() {
    int y = PAD;
    const int w = width() - 2 * PAD;
    if (m_entry.isShowingThumbnail) {
        m_img->setGeometry(PAD, y, w, PICTURE_HEIGHT);
        y += PICTURE_HEIGHT + 8;
    }
    if (m_entry.isShowingTitle) {
        // The title gets at most two lines: with a line spacing of 19 its height is capped at 40,
        // and longer text is cut off.
        const int h = qMin(m_entryName->heightForWidth(w), 2 * m_entryName->fontMetrics().lineSpacing() + 2);
        m_entryName->setGeometry(PAD, y, w, qMax(0, h));
        y += qMax(0, h) + 4;
    }
    // The description takes what is left. Below a picture the title starts at 10 + 230 + 8 = 248;
    // if it is 40 high, the description starts at 292. Parts not shown take no space.
    m_entryDescription->setGeometry(PAD, y, w, qMax(0, height() - y - PAD));
}

void TocEntryRenderer::resizeEvent(QResizeEvent*) { layoutParts(); }

void TocEntryRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_hovered || m_pressed) p.fillRect(rect(), QColor(255, 255, 255, m_pressed ? 34 : 18));
    // Colour 0 means no tint, so a pure black bar cannot be drawn.
    if (m_entry.color != 0) p.fillRect(QRect(PAD, 2, width() - 2 * PAD, 4), QColor::fromRgb(m_entry.color));
    if (m_entry.isShowingThumbnail && !m_img->isLoaded()) {
        // An empty picture box until the thumbnail is there.
        p.fillRect(m_img->geometry().adjusted(40, 0, -40, 0), QColor(255, 255, 255, 20));
    }
}

void TocEntryRenderer::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
    applyState();
}

void TocEntryRenderer::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) return e->ignore();
    // Cleared before the position is checked, so letting go outside the entry ends the pressed
    // look without choosing anything.
    m_pressed = false;
    applyState();
    // The tap ends at the entry; its row sends the go-to.
    if (!rect().contains(e->position().toPoint())) return;
    if (auto* row = dynamic_cast<TocSectionList*>(owner())) row->dispatchGoto(m_entry.pageAddress());
}

void TocEntryRenderer::enterEvent(QEnterEvent*) {
    m_hovered = true;
    applyState();
}

void TocEntryRenderer::leaveEvent(QEvent*) {
    // Only the hover ends here; an entry still pressed keeps its selected look until the release.
    m_hovered = false;
    applyState();
}
