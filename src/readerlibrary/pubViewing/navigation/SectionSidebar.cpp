/*
 * Lists the sections of the open issue and asks for a section's first page when its row is
 * selected. setPub fills the list and then marks the current section; the list's selectionChanged
 * goes to onSelectionChanged, which dispatches an event instead of turning the page itself. A row
 * loads its thumbnail through ImageDisplay and reads it again on a timer while the file fails or
 * is still the small one. m_reloads limits these repeats, and a report from the preview worker
 * sets it back to zero so that a row which gave up tries again.
 */
#include "readerlibrary/pubViewing/navigation/SectionSidebar.h"
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("SectionSidebar");
constexpr int ITEM_HEIGHT = 200;

// A null section, one without pages and a null first page all give an empty path, so callers need
// no checks of their own.
QString firstThumbnail(const SectionPtr& s) {
    return s && !s->pages.isEmpty() && s->pages.first() ? s->pages.first()->thumbnailUrl : QString();
}
}  // namespace

SectionSidebarRenderer::SectionSidebarRenderer(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(6);
    image = new ImageDisplay(this);
    image->setAlignment(Qt::AlignCenter);
    // Picture and name let the mouse through, so a tap on them counts as one on the row itself.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(image, 1);
    sectionName = new QLabel(this);
    sectionName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sectionName->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = sectionName->font();
    f.setPixelSize(15);
    sectionName->setFont(f);
    column->addWidget(sectionName);
    // One shot per start, and starting it while it runs only restarts it, so reads do not pile up.
    // With 250 ms and 40 tries a row keeps trying for ten seconds plus the loading time.
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(RELOAD_DELAY_MS);
    connect(&m_reloadTimer, &QTimer::timeout, this, &SectionSidebarRenderer::reloadImage);
    connect(image, &ImageDisplay::loaded, this, [this](const QString&) { onLoaded(); });
    connect(image, &ImageDisplay::failed, this, [this](const QString&, const QString& e) { onFailed(e); });
    // Needs sectionName, so it comes after the label is built; it gives the name its first colour.
    setSelected(false);
}

SectionSidebarRenderer::~SectionSidebarRenderer() = default;

// A thumbnail the viewer's preview worker writes later is shown when it is done.
void SectionSidebarRenderer::listenToPreviews() {
    // setData runs again when a row is reused, and the stored listener number keeps it from
    // registering twice. Where no viewer or worker is found the number stays -1 and the next
    // setData looks again.
    if (m_workerListener >= 0) return;
    ViewerContext* viewer = ViewerContext::of(this);
    if (!viewer || !viewer->previews()) return;
    m_workerListener = viewer->previews()->pageProcessed.add(
        [this](const QString&) {
            // The report is not matched to this row's page: a finished page of whatever name
            // restarts a visible row that has no picture or has been reading again. A row that
            // stopped at 40 tries thus gets 40 more.
            if (m_section && isVisible() && (image->image().isNull() || m_reloads > 0)) {
                m_reloads = 0;
                m_reloadTimer.start();
            }
        },
        this);
}

void SectionSidebarRenderer::setData(const QVariant& data) {
    m_data = data;
    // A read still pending for the previous section would otherwise fire for the new one and use
    // up one of its tries.
    m_reloadTimer.stop();
    m_reloads = 0;
    m_section = data.value<SectionPtr>();
    // Data without a section leaves a blank row; a registered worker listener stays, but its check
    // of m_section keeps it idle.
    if (!m_section) {
        image->clear();
        sectionName->clear();
        m_imageSource.clear();
        return;
    }
    sectionName->setText(m_section->name);
    listenToPreviews();
    m_imageSource = firstThumbnail(m_section);
    image->setSource(m_imageSource);
}

void SectionSidebarRenderer::setSelected(bool selected) {
    m_selected = selected;
    QFont f = sectionName->font();
    f.setBold(selected);
    sectionName->setFont(f);
    const QColor text = selected ? QColor::fromRgb(SectionSidebar::HIGHLIGHT) : QColor(Qt::white);
    sectionName->setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(text.name()));
    update();
}

// At a scale of 2 a picture 254 high is read again, while one of 508 ends the repeats. Once the
// tries are used up the small picture stays.
void SectionSidebarRenderer::onLoaded() {
    // On dense screens the worker writes a larger thumbnail once it has drawn
    // the page; the small one is read again until that one is there.
    if (C::APP_SCALE() > 1 && image->image().height() <= SMALL_THUMBNAIL_HEIGHT && m_reloads < MAX_RETRIES)
        m_reloadTimer.start();
}

void SectionSidebarRenderer::onFailed(const QString& error) {
    Log::info(TAG, QStringLiteral("the thumbnail of section %1 could not be read: %2")
                       .arg(m_section ? m_section->name : QString(), error));
    // Failed reads and small pictures count towards the same limit.
    if (m_reloads < MAX_RETRIES) m_reloadTimer.start();
}

void SectionSidebarRenderer::reloadImage() {
    // Only a renderer that still shows a section reads its file again.
    if (!m_section || !isVisible()) return;
    // Counted before the source is set, so that a signal arising from the new read already sees
    // the raised count.
    ++m_reloads;
    image->clear();
    image->setSource(firstThumbnail(m_section));
}

void SectionSidebarRenderer::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A hidden row drops its pending read; reloadImage checks visibility as well.
    m_reloadTimer.stop();
}

void SectionSidebarRenderer::paintEvent(QPaintEvent*) {
    if (!m_selected) return;
    // The selected item's glow in the highlight colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor glow = QColor::fromRgb(SectionSidebar::HIGHLIGHT);
    // Eight rings, each a pixel further in and fainter: the opacity falls from 0.1 at the
    // outermost (i = 0) to 0.0125 at the innermost (i = 7). The pen is 2 wide, so neighbouring
    // rings overlap and blend.
    for (int i = 0; i < 8; ++i) {
        glow.setAlphaF(0.4 * (8 - i) / 8.0 / 4);
        p.setPen(QPen(glow, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(4 + i, 4 + i, -4 - i, -4 - i), 6, 6);
    }
}

SectionSidebar::SectionSidebar(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    list = new DataGroup(this);
    list->setRendererFunction([](const QVariant&) -> DataGroup::Factory {
        return [](QWidget* p) -> QWidget* { return new SectionSidebarRenderer(p); };
    });
    list->setTileSize(WIDTH, ITEM_HEIGHT);
    list->setSelectable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list);
    connect(list, &DataGroup::selectionChanged, this, &SectionSidebar::onSelectionChanged);
    // The tiles take 220 of these 228 pixels.
    setFixedWidth(WIDTH + 8);
}

void SectionSidebar::setPub(const std::shared_ptr<Publication>& pub) {
    m_pub = pub;
    QVariantList items;
    if (pub)
        for (const SectionPtr& s : pub->sections) items << QVariant::fromValue(s);
    list->setDataProvider(items);
    // The section being read is marked when the panel opens.
    markCurrentSection();
}

// An issue whose current section is not in the list gives -1 from indexOf, the same as no issue:
// nothing is marked.
void SectionSidebar::markCurrentSection() {
    // The list holds every section of the issue in order.
    list->setSelectedIndex(m_pub ? int(m_pub->sections.indexOf(m_pub->currentSection())) : -1);
}

void SectionSidebar::onSelectionChanged(int index) {
    // A row that holds no section converts to a null pointer, and nothing is dispatched.
    const SectionPtr s = list->itemAt(index).value<SectionPtr>();
    if (!s) return;
    // For a section named "News" the target is "News:1". The request is tested because create may
    // yield none.
    if (auto request = GotoPageEvent::create(s->name + QStringLiteral(":1")))
        EventDispatcher::dispatch(this, *request);
}

void SectionSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x22, 0x22, 0x22));
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawLine(rect().topRight(), rect().bottomRight());
    p.setPen(QColor(0, 0, 0, 120));
    p.drawLine(rect().topRight() + QPoint(1, 0), rect().bottomRight() + QPoint(1, 0));
}

// Taps and swipes on the panel end here.
void SectionSidebar::mousePressEvent(QMouseEvent* e) { e->accept(); }
void SectionSidebar::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void SectionSidebar::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
