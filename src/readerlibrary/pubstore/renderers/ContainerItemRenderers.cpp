/*
 * Draws the cells of the store grid: container tiles with up to three stacked covers, a phone row
 * with one cover, and section headers. setData takes the cell's item, unpacks it through StoreItem
 * and fills labels and images; resizing places them by hand, without layouts. Covers load through
 * the shared storefront cache. The tile and the row remember a left press and dispatch a
 * SHOW_CONTAINER event if the release falls inside them. Child widgets let the mouse through, so
 * those presses reach the cell itself.
 */
#include "readerlibrary/pubstore/renderers/ContainerItemRenderers.h"

#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "readerlibrary/pubstore/renderers/StoreGeometry.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
QColor rgb(quint32 c) { return QColor::fromRgb(c & 0xFFFFFF); }
// The fill of a container row that is not pressed.
quint32 rowColour() { return AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get(); }

// Sets the colour in both palette and style sheet; where both apply, the style sheet decides what
// is drawn.
void setTextColour(QLabel* l, quint32 c) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, rgb(c));
    l->setPalette(pal);
    l->setStyleSheet(QStringLiteral("color:#%1;").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

// Loads through the storefront image cache.
ImageDisplay::Loader cacheLoader() {
    return [](const QString& source, QObject* context,
              std::function<void(const QImage&, const QByteArray&, const QString&)> done) {
        StorefrontImageCache::getInstance()->cache->load(
            source, context, [done, source](const QImage& img, const QString& err) {
                done(img, {},
                     img.isNull() ? ImageLoader::failureText(
                                        source, err.isEmpty() ? QStringLiteral("no picture") : err)
                                  : QString());
            });
    };
}

void sendShowContainer(QWidget* from, const ContainerBasePtr& c) {
    // A cell that holds no container ignores the tap.
    if (!c) return;
    ContainerEvent e(ContainerEvent::SHOW_CONTAINER, c->id(), true);
    EventDispatcher::dispatch(from, e);
}

// Swaps the file name and keeps the folder: "a/b/x.jpg" with "bookshelf.png" gives
// "a/b/bookshelf.png". Text without a slash is replaced as a whole.
QString withLastSegment(const QString& url, const QString& name) {
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? name : url.left(slash + 1) + name;
}
}  // namespace

// ---------------------------------------------------------------- tiles

TabletContainerItemRenderer::TabletContainerItemRenderer(QWidget* parent) : QWidget(parent) {
    // Smaller covers for the phone; other devices keep the default sizes of the members.
    if (AP::i()->isPhone) {
        iconWidth = 100;
        iconHeight = 110;
    }
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColour(m_label, Colors::MAIN_TEXT_COLOR);
    setCursor(Qt::PointingHandCursor);
}

QSize TabletContainerItemRenderer::sizeHint() const {
    return AP::i()->isPhone ? QSize(StoreGeometry::PHONE_TILE_WIDTH, StoreGeometry::PHONE_TILE_HEIGHT)
                            : QSize(StoreGeometry::TABLET_TILE_WIDTH, StoreGeometry::TABLET_TILE_HEIGHT);
}

QString TabletContainerItemRenderer::getPubImageSource(const std::shared_ptr<PublicationModel>& pub) const {
    return pub ? pub->bookshelfURL() : QString();
}

// Takes a new item for the tile, which may have shown another one before. The images are created
// before layoutStack, since a newly made display has no place yet.
void TabletContainerItemRenderer::setData(const QVariant& data) {
    if (!data.isValid()) return;  // keeps what it shows
    m_data = data;
    m_container = StoreItem::containerOf(data);
    m_label->setText(m_container ? m_container->name() : QString());
    createImages();
    layoutStack();
    update();
}

// Takes the slot by reference so that the member itself becomes null and the later null checks
// skip it. The deletion waits for the event loop, so the display is hidden at once to keep the old
// cover from lingering.
void TabletContainerItemRenderer::dropImage(ImageDisplay*& slot) {
    if (!slot) return;
    slot->deleteLater();
    slot->hide();
    slot = nullptr;
}

// Chooses a general cover in the same folder by looking for a word in the failure text;
// "bookshelf" wins if both words occur. If neither does, the same address is returned and simply
// tried once more.
QString TabletContainerItemRenderer::fallbackFor(const QString& failedUrl, const QString& error) {
    if (error.contains(QLatin1String("bookshelf")))
        return withLastSegment(failedUrl, QStringLiteral("bookshelf.png"));
    if (error.contains(QLatin1String("showcase")))
        return withLastSegment(failedUrl, QStringLiteral("showcase.png"));
    return failedUrl;
}

// Puts an issue's cover into a slot, creating the display on first use and reusing it afterwards,
// so a recycled tile does not build new widgets and effects for each item.
ImageDisplay* TabletContainerItemRenderer::setImage(ImageDisplay*& slot,
                                                    const std::shared_ptr<PublicationModel>& pub) {
    if (!slot) {
        slot = new ImageDisplay(this);
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        slot->setLoader(cacheLoader());
        slot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        auto* glow = new QGraphicsDropShadowEffect(slot);
        glow->setColor(QColor(0, 0, 0, 64));
        glow->setBlurRadius(8);
        glow->setOffset(0, 0);
        // The display takes ownership of the effect, so it goes away with it in dropImage.
        slot->setGraphicsEffect(glow);
    }
    // The failure watch of the previous cover ends.
    disconnect(slot, &ImageDisplay::failed, this, nullptr);
    const QString source = getPubImageSource(pub);
    // Only web addresses get a fallback; an empty source, as for a missing issue, has no folder to
    // look in. The watch is connected before setSource so that an immediate failure is caught too.
    if (source.startsWith(QLatin1String("http"))) {
        ImageDisplay* image = slot;
        connect(slot, &ImageDisplay::failed, this, [this, image](const QString& url, const QString& error) {
            // Ends the watch before the fallback is tried, so a fallback that fails as well cannot
            // start an endless series of loads.
            disconnect(image, &ImageDisplay::failed, this, nullptr);
            if (!m_container) return;
            // The address of the failed load, from its failure text.
            QString failed = url;
            const int at = error.indexOf(QLatin1String("URL:"));
            // Skips the four characters of "URL:" and takes the rest as the address; without that
            // marker the address from the signal is used.
            if (at >= 0) failed = error.mid(at + 4).trimmed();
            const QString fallback = fallbackFor(failed, error);
            Log::info(QStringLiteral("ContainerItemRenderer"),
                      QStringLiteral("cover failed, trying ") + fallback);
            image->setSource(fallback);
        });
    }
    slot->setSource(source);
    slot->show();
    return slot;
}

// Gives the first three members of the date-sorted list to the slots, with the first one in front.
// A single cover uses the middle slot and two use back and front; slots not needed are dropped.
void TabletContainerItemRenderer::createImages() {
    QList<std::shared_ptr<PublicationModel>> members;
    if (m_container)
        for (const IEntityPtr& e : m_container->getEntitiesSortedByDate()) {
            // A member that is not a publication becomes a null entry. It still takes one of the
            // three places and ends up with an empty image source.
            members << std::dynamic_pointer_cast<PublicationModel>(e);
            if (members.size() == 3) break;
        }
    const int n = int(members.size());
    if (n == 0) {
        dropImage(m_back);
        dropImage(m_middle);
        dropImage(m_front);
    } else if (n == 1) {
        dropImage(m_back);
        dropImage(m_front);
        setImage(m_middle, members[0]);
    } else if (n == 2) {
        dropImage(m_middle);
        setImage(m_back, members[1]);
        setImage(m_front, members[0]);
    } else {
        setImage(m_back, members[2]);
        setImage(m_middle, members[1]);
        setImage(m_front, members[0]);
    }
    // Stacking order: back lowest, front on top.
    if (m_back) m_back->raise();
    if (m_middle) m_middle->raise();
    if (m_front) m_front->raise();
}

// Places the covers as a staircase, each step towards the front going left and down by s, with the
// label below. On a phone tile 140 wide, IW is 124 and x is 8 + 12 + 5 = 25: back goes to (25,
// 16), middle to (20, 21), front to (15, 26), and the label starts at 16 + 10 + 110 + 8 = 144.
void TabletContainerItemRenderer::layoutStack() {
    const int L = 8, R = 8, V = 8;
    const int IW = width() - L - R;
    const int s = AP::i()->isPhone ? 5 : 10;
    const int x = L + (IW - iconWidth) / 2 + 5;
    if (m_back) m_back->setGeometry(x, 16, iconWidth, iconHeight);
    if (m_middle) m_middle->setGeometry(x - s, 16 + s, iconWidth, iconHeight);
    if (m_front) m_front->setGeometry(x - 2 * s, 16 + 2 * s, iconWidth, iconHeight);
    const int top = 16 + 2 * s + iconHeight + V;
    int h = m_label->heightForWidth(IW);
    // heightForWidth gives a negative value when the label has no width-dependent height.
    if (h < 0) h = m_label->sizeHint().height();
    // A long name is cut at the tile's lower edge, and a tile too short for any text gives the
    // label height 0.
    m_label->setGeometry(L, top, IW, qMin(h, qMax(0, height() - top)));
}

void TabletContainerItemRenderer::resizeEvent(QResizeEvent*) { layoutStack(); }

void TabletContainerItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), rgb(AP::i()->isKolwenStyle() ? 0xFFFFFF : Colors::BACKGROUND_COLOR.get()));
    // The tile paints beneath its children, so the pressed tint darkens the background and not the
    // covers or the text.
    if (m_pressed) p.fillRect(rect(), QColor(0, 0, 0, 40));
}

void TabletContainerItemRenderer::mousePressEvent(QMouseEvent* e) {
    // Other buttons are passed to the parent. An accepted left press makes this widget receive the
    // release too, even if the pointer has left it.
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
    update();
}

void TabletContainerItemRenderer::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) return e->ignore();
    // The pressed state is cleared and repainted before the event goes out, as its handler may
    // replace what is on screen.
    m_pressed = false;
    update();
    e->accept();
    // Dragging off the tile before letting go cancels the tap.
    if (rect().contains(e->position().toPoint())) sendShowContainer(this, m_container);
}

DesktopContainerItemRenderer::DesktopContainerItemRenderer(QWidget* parent)
    : TabletContainerItemRenderer(parent) {
    // Runs after the base constructor and so replaces the sizes chosen there.
    iconWidth = 280;
    iconHeight = 300;
    QFont f = label()->font();
    f.setPixelSize(18);
    label()->setFont(f);
}

// The larger desktop covers use the showcase picture; setImage picks this up through
// getPubImageSource.
QString DesktopContainerItemRenderer::getPubImageSource(const std::shared_ptr<PublicationModel>& pub) const {
    return pub ? pub->showcaseURL() : QString();
}

// ---------------------------------------------------------------- phone row

PhoneContainerItemRenderer::PhoneContainerItemRenderer(QWidget* parent) : QWidget(parent) {
    m_icon = new ImageDisplay(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setLoader(cacheLoader());
    // The placeholder is optional: without the asset the display starts with none.
    if (const QImage* ph = Assets::coverplaceholderBitmap()) m_icon->setPlaceholder(*ph);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_label->font();
    f.setBold(true);
    m_label->setFont(f);
    setTextColour(m_label, Colors::MAIN_TEXT_COLOR);
    if (const QImage* next = Assets::nextMulti()->imageFor(); next && !next->isNull())
        m_arrow = C::getColorTransfromFromWhite(Colors::brandOn(rowColour())).apply(*next);
    setCursor(Qt::PointingHandCursor);
}

// Unlike the tile, the row does not stop at invalid data. A null container clears the name, and a
// container without a top issue clears the image source, so nothing of the previous item remains.
void PhoneContainerItemRenderer::setData(const QVariant& data) {
    m_data = data;
    const ContainerBasePtr c = StoreItem::containerOf(data);
    m_label->setText(c ? c->name() : QString());
    const auto top = c ? c->getTopPub() : nullptr;
    m_icon->setSource(top ? top->bookshelfURL() : QString());
    update();
}

void PhoneContainerItemRenderer::resizeEvent(QResizeEvent*) {
    const int P = 8;
    m_icon->setGeometry(P, P, 100, qMin(110, height() - 2 * P));
    // The text starts at 8 + 100 + 16 = 124 and leaves 48 free on the right for the arrow. In a
    // row 400 wide it gets 228 and ends at 352, while the arrow starts at 360 at the earliest.
    m_label->setGeometry(P + 100 + 16, 0, qMax(0, width() - (P + 100 + 16) - 48), height());
    m_label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

void PhoneContainerItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_pressed ? rgb(Colors::MATERIAL_COLOR) : rgb(rowColour()));
    // A line one pixel high along the lower edge separates the rows; on a pressed row it has the
    // same colour as the fill.
    p.fillRect(QRect(0, height() - 1, width(), 1), rgb(Colors::MATERIAL_COLOR));
    if (!m_arrow.isNull()) {
        // Fits the arrow into 24 by 24 without distortion: an image of 48 by 96 becomes 12 by 24,
        // still 16 from the right edge and centred in height.
        const QSize s = m_arrow.size().scaled(QSize(24, 24), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(width() - 16 - s.width(), (height() - s.height()) / 2, s.width(), s.height()),
                    m_arrow);
    }
}

void PhoneContainerItemRenderer::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
    update();
}

void PhoneContainerItemRenderer::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) return e->ignore();
    m_pressed = false;
    update();
    // The row's tap also reaches the grid.
    e->ignore();
    // The container is read from the stored item at the time of the tap, as the row keeps no
    // pointer to it.
    if (rect().contains(e->position().toPoint())) sendShowContainer(this, StoreItem::containerOf(m_data));
}

// ---------------------------------------------------------------- header

AlphaSectionHeaderRenderer::AlphaSectionHeaderRenderer(QWidget* parent) : QWidget(parent) {
    sectionNameLabel = new QLabel(this);
    QFont f = sectionNameLabel->font();
    f.setBold(true);
    f.setPixelSize(20);
    sectionNameLabel->setFont(f);
    sectionNameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The header's bar is the material colour (paintEvent).
    setTextColour(sectionNameLabel, Colors::brandOn(Colors::MATERIAL_COLOR));
}

void AlphaSectionHeaderRenderer::setData(const QVariant& data) {
    // Stored even when invalid, in which case the old text stays; the tile, by contrast, keeps its
    // old data as well.
    m_data = data;
    if (!data.isValid()) return;
    const auto h = StoreItem::headerOf(data);
    sectionNameLabel->setText(h ? h->name : QString());
}

void AlphaSectionHeaderRenderer::resizeEvent(QResizeEvent*) {
    // The bar is 44 high at the bottom of its cell, so that it sits just
    // above the first entry of its letter.
    sectionNameLabel->setGeometry(16, height() - HEIGHT, width() - 32, HEIGHT);
    sectionNameLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

void AlphaSectionHeaderRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The same rectangle as the label's, but over the full width: in a cell 60 high with a 44 high
    // bar it starts at 16. The strip above it is left unpainted.
    const QRect bar(0, height() - HEIGHT, width(), HEIGHT);
    for (int i = 4; i > 0; --i) p.fillRect(bar.translated(0, i), QColor(0, 0, 0, 16));
    p.fillRect(bar, rgb(Colors::MATERIAL_COLOR));
}
