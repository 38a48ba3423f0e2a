/*
 * Draws one issue of the store as a phone row, a tablet tile or a desktop tile, and follows that
 * issue while it is shown. setData picks the cover source and schedules a commit; the commit
 * subscribes to the issue, fills the labels, chooses the badge and lays out the parts. Later
 * property changes of the issue take the same commit path, so bursts of them collapse into one
 * pass. Layout leaves its results in the badge, progress and shadow rectangles, which the paint
 * handlers then read. Covers loaded from the network are also written to the issue's folder and
 * used from there afterwards.
 */
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"

#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/ui/StyleManager.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/renderers/StoreGeometry.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {
const QString TAG = QStringLiteral("PubItemRenderer");

QColor rgb(quint32 c) { return QColor::fromRgb(c & 0xFFFFFF); }

// Takes the first entry of the style's colour list, so rows do not alternate. Without a list it is
// white in the Kolwen style and the background colour otherwise.
quint32 rowColour() {
    const QVariant v =
        StyleManager::style(QStringLiteral("storeRendererColors"), QStringLiteral("alternatingItemColors"));
    const auto list = v.value<QList<quint32>>();
    if (!list.isEmpty()) return list.first();
    return AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get();
}

void setTextColour(QLabel* l, quint32 c) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, rgb(c));
    l->setPalette(pal);
    // The style sheet keeps the colour whatever palette the screen hands down.
    const QString css = QStringLiteral("color:#%1;").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    // Setting a style sheet makes Qt restyle the label, and setupStatus comes through here on each
    // layout, so an unchanged sheet is left alone. The colour is padded to six digits: 0x1A2B
    // becomes "color:#001a2b;".
    if (l->styleSheet() != css) l->setStyleSheet(css);
}

// A label's height for a width: 0 for an empty text or no width.
int textHeight(const QLabel* l, int width, int maxLines = 0) {
    // heightForWidth gives -1 for a label without height-for-width, hence the fall back to the
    // size hint. A maxLines of 0 means no limit; with a line spacing of 16, a text 48 high capped
    // at 2 lines comes out as 32.
    if (l->text().isEmpty() || width <= 0) return 0;
    int h = l->heightForWidth(width);
    if (h < 0) h = l->sizeHint().height();
    if (maxLines > 0) h = qMin(h, maxLines * l->fontMetrics().lineSpacing());
    return h;
}
}  // namespace

int PhonePubItemRenderer::PADDING() { return AP::i()->isPhone ? 8 : 16; }
int PhonePubItemRenderer::DECORATOR_SIZE() { return AP::i()->isPhone ? 19 : 38; }

PhonePubItemRenderer::PhonePubItemRenderer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_rowColor = rowColour();
    m_cover = new ImageDisplay(this);
    // The cover and the labels let mouse events through, so a tap on them reaches the press and
    // release handlers of the renderer itself.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setSmooth(false);
    m_cover->setAlignment(Qt::AlignCenter);
    if (const QImage* ph = Assets::coverplaceholderBitmap()) m_cover->setPlaceholder(*ph);
    m_cover->setLoadDelay(500);
    connect(m_cover, &ImageDisplay::loaded, this,
            [this](const QString& s) { iconDisplayLoadHandler(true, s, {}); });
    connect(m_cover, &ImageDisplay::failed, this,
            [this](const QString& s, const QString& e) { iconDisplayLoadHandler(false, s, e); });
    createNameDisplay();
    createIssueTagDisplay();
    createStatusLabel();
    createInfoImage();
    setCursor(Qt::PointingHandCursor);
}

// The handler registered in attachTo captures this renderer, so it has to be removed from the
// issue before the renderer goes away.
PhonePubItemRenderer::~PhonePubItemRenderer() { detach(); }

void PhonePubItemRenderer::createNameDisplay() {
    _nameDisplay = new QLabel(this);
    _nameDisplay->setWordWrap(true);
    _nameDisplay->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = _nameDisplay->font();
    f.setBold(true);
    _nameDisplay->setFont(f);
    setTextColour(_nameDisplay, Colors::MAIN_TEXT_COLOR);
}

void PhonePubItemRenderer::createIssueTagDisplay() {
    _issueTagDisplay = new QLabel(this);
    _issueTagDisplay->setWordWrap(true);
    _issueTagDisplay->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColour(_issueTagDisplay, Colors::MAIN_TEXT_COLOR);
}

void PhonePubItemRenderer::createStatusLabel() {
    // In the Kolwen style no status label is made, so code that touches _statusDisplay must test
    // it first.
    if (AP::i()->isKolwenStyle()) return;
    _statusDisplay = new QLabel(this);
    _statusDisplay->setAlignment(Qt::AlignCenter);
    _statusDisplay->setWordWrap(true);
    _statusDisplay->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The badge is not a child widget but a picture drawn in drawBadgeAndProgress; configureInfoImage
// chooses it at each commit that has a changed issue.
void PhonePubItemRenderer::createInfoImage() { m_badge = nullptr; }

QSize PhonePubItemRenderer::coverSize() const { return QSize(100, 110); }

QSize PhonePubItemRenderer::sizeHint() const { return QSize(320, StoreGeometry::PHONE_ROW_HEIGHT); }

// Shows another issue in the same widget. The cover is handled at once, while texts, badge and
// geometry wait for the scheduled commit.
void PhonePubItemRenderer::setData(const QVariant& data) {
    m_data = data;
    const PublicationModelPtr pub = StoreItem::pubOf(data);
    // _pub is kept here, so the renderer goes on showing the last issue although its data is now
    // empty.
    if (!pub) {
        // Taken away: stop following the issue, nothing else.
        detach();
        return;
    }
    _pub = pub;
    _pubChanged = true;
    const QString source = coverSourceOf(*pub);
    // A cover on disk loads without delay and one from elsewhere waits 500, unless the issue is
    // showing progress, which drops the delay as well.
    m_cover->setLoadDelay(source.startsWith(QLatin1String("file://")) ? 0 : 500);
    if (progressShown()) m_cover->setLoadDelay(0);
    // Being given the same cover again keeps the loaded picture. A source that has not loaded is
    // requested anew even if its address is unchanged.
    if (source != m_cover->source() || !m_cover->isLoaded()) {
        m_cover->clear();
        m_cover->setSource(source);
    }
    scheduleCommit();
}

// Safe to repeat for the same issue: with a live listener on it nothing happens, so repeated
// commits do not stack up handlers. A different issue first ends the old subscription.
void PhonePubItemRenderer::attachTo(const PublicationModelPtr& pub) {
    if (m_listened.lock() == pub && m_listenerId) return;
    detach();
    m_listened = pub;
    // The handler only marks and schedules, so several properties changing in a row cost one
    // refresh.
    m_listenerId = listen(
        pub.get(), PropertyChangeEvent::Type,
        [this](Event&) {
            _pubChanged = true;
            scheduleCommit();
        },
        this);
}

void PhonePubItemRenderer::detach() {
    // The issue is held weakly. If it is already gone there is nothing to unregister, and only the
    // bookkeeping below is reset.
    if (auto old = m_listened.lock(); old && m_listenerId)
        EventDispatcher::of(old.get())->removeEventListener(m_listenerId);
    m_listenerId = 0;
    m_listened.reset();
}

// Joins all requests made before control returns to the event loop into one commit. The timer is
// bound to this widget, so it does not fire once the widget is destroyed.
void PhonePubItemRenderer::scheduleCommit() {
    if (m_commitPending) return;
    m_commitPending = true;
    QTimer::singleShot(0, this, [this] {
        // validateNow may have committed in the meantime and cleared the flag; the timer then has
        // nothing left to do.
        if (m_commitPending) commitProperties();
    });
}

void PhonePubItemRenderer::validateNow() { commitProperties(); }

// The flag is cleared first so that a change arriving during the commit can schedule another.
// Texts, listener and badge are redone only for a changed issue, while layout and repaint follow
// in any case.
void PhonePubItemRenderer::commitProperties() {
    m_commitPending = false;
    if (_pubChanged && _pub) {
        _pubChanged = false;
        _nameIsArabic = C::hasArabicText(_pub->name());
        _issueTagIsArabic = C::hasArabicText(_pub->issue_tag());
        attachTo(_pub);
        _nameDisplay->setText(_pub->name());
        _issueTagDisplay->setText(_pub->issue_tag());
        configureInfoImage();
    }
    layoutParts();
    update();
}

// The first match wins. In the Kolwen style a new edition beats the rest, and the check mark needs
// a full download that is not a favourite: 100 percent and favourite shows the favourite badge, 60
// percent and not favourite shows none. Other styles know only the favourite badge.
MultiDpiImageSource* PhonePubItemRenderer::badgeFor(const PublicationModel& pub) {
    if (AP::i()->isKolwenStyle()) {
        if (pub.newEditionAvailable()) return Assets::refreshMulti();
        if (pub.percent_downloaded() == 100 && !pub.favorite()) return Assets::checkMulti();
    }
    if (pub.favorite()) return Assets::favoriteMulti();
    return nullptr;
}

void PhonePubItemRenderer::configureInfoImage() { m_badge = _pub ? badgeFor(*_pub) : nullptr; }

QPair<QString, quint32> PhonePubItemRenderer::statusFor(const PublicationModel& pub) {
    const auto [text, colour] = statusTextAndColour(pub);
    // Drawn over the row: the brand and view colours are made readable on it.
    return {text, Colors::readableOn(colour, rowColour())};
}

// The order of the tests sets the priority: a new edition hides any download state, and a status
// matched by none of the tests ends up as the download text.
QPair<QString, quint32> PhonePubItemRenderer::statusTextAndColour(const PublicationModel& pub) {
    const QString s = pub.status();
    if (pub.newEditionAvailable())
        return {RM::s(QStringLiteral("general.newEditionAvailable")), Colors::BRAND_COLOR};
    // A download set aside says so even when its first pages can be read.
    if (s == DownloadStatus::SET_ASIDE)
        return {RM::s(QStringLiteral("downloading.SetAside")), Colors::MAIN_TEXT_COLOR_SUB_COLOR};
    // Tested before the queue and download states, so an issue that can already be read offers
    // viewing while the rest of it is still arriving.
    if (pub.is_ready_to_view()) return {RM::s(QStringLiteral("store.button.view")), VIEW_COLOR};
    if (s == DownloadStatus::QUEUED)
        return {RM::s(QStringLiteral("storefront.item.downloadingStatus")),
                Colors::MAIN_TEXT_COLOR_SUB_COLOR};
    if (s == DownloadStatus::DOWNLOADING || s == DownloadStatus::STARTING)
        return {RM::s(QStringLiteral("downloading.PleaseWait")), Colors::MAIN_TEXT_COLOR_SUB_COLOR};
    if (s == DownloadStatus::PAUSED)
        return {RM::s(QStringLiteral("downloading.Paused")), Colors::MAIN_TEXT_COLOR_SUB_COLOR};
    return {RM::s(QStringLiteral("store.button.download")), Colors::BRAND_COLOR};
}

// Clears the text and resets the colour first, so a label without an issue is left empty and not
// with the previous issue's status.
void PhonePubItemRenderer::setupStatus(QLabel* label) {
    if (!label) return;
    label->setText(QString());
    setTextColour(label, Colors::MAIN_TEXT_COLOR_SUB_COLOR);
    if (!_pub) return;
    const auto [text, colour] = statusFor(*_pub);
    label->setText(text);
    setTextColour(label, colour);
}

// The row goes by the download status, so a paused issue shows no bar here; the tile version goes
// by the percentage.
bool PhonePubItemRenderer::progressShown() const {
    if (!_pub) return false;
    return _pub->status() == DownloadStatus::DOWNLOADING || _pub->status() == DownloadStatus::STARTING;
}

QRect PhonePubItemRenderer::progressFillRect() const {
    if (m_progressRect.isNull() || !_pub) return {};
    // Multiplies before dividing to keep the integer result exact to the pixel: a track 200 wide
    // at 33 percent is filled for 66.
    return QRect(m_progressRect.topLeft(),
                 QSize(m_progressRect.width() * _pub->percent_downloaded() / 100, m_progressRect.height()));
}

void PhonePubItemRenderer::layoutParts() {
    // Cleared before the early return, so that painting finds no bar or shadow left over from an
    // earlier layout.
    m_progressRect = QRect();
    m_shadowRect = QRect();
    const bool shown = _pub != nullptr;
    m_cover->setVisible(shown);
    _nameDisplay->setVisible(shown);
    _issueTagDisplay->setVisible(shown);
    if (_statusDisplay) _statusDisplay->setVisible(shown);
    if (!shown) return;
    const int P = PADDING(), G = HGAP(), D = DECORATOR_SIZE();
    const int innerW = width() - 2 * P, innerH = height() - 2 * P;
    const int coverW = coverSize().width();
    m_cover->setGeometry(P, P, coverW, innerH);
    m_badgeRect = QRect(width() - P - D, qRound((innerH - D) / 2.0), D, D);
    const int colX = P + coverW + G;
    // The text column gets what the cover, the badge and two gaps leave. On a phone row 320 wide
    // that is 304 - 100 - 19 = 185 less the two gaps. In a very narrow row it stops at 0, and
    // textHeight then returns 0 too.
    const int T = qMax(0, innerW - coverW - D - 2 * G);
    _nameDisplay->setAlignment((_nameIsArabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    _issueTagDisplay->setAlignment((_issueTagIsArabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    const int nameH = textHeight(_nameDisplay, T);
    const int tagH = textHeight(_issueTagDisplay, T);
    // Name, gap and issue tag are centred vertically as one block. The status text stands apart at
    // the top of the column, and the progress bar hangs below the block.
    const int nameTop = qRound((innerH - (nameH + G + tagH)) / 2.0) + P;
    _nameDisplay->setGeometry(colX, nameTop, T, nameH);
    _issueTagDisplay->setGeometry(colX, nameTop + nameH + G, T, tagH);
    if (_statusDisplay) {
        setupStatus(_statusDisplay);
        _statusDisplay->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        _statusDisplay->setGeometry(colX, P, T, textHeight(_statusDisplay, T));
    }
    if (progressShown()) {
        m_cover->setLoadDelay(0);
        m_progressRect = QRect(colX, nameTop + nameH + G + tagH + G, T, PROGRESS_HEIGHT);
    }
}

// Works with the texts of the last commit; a commit still pending lays out again with the new
// ones.
void PhonePubItemRenderer::resizeEvent(QResizeEvent*) { layoutParts(); }

void PhonePubItemRenderer::drawBadgeAndProgress(QPainter& p) {
    if (m_badge && !m_badgeRect.isEmpty()) {
        if (const QImage* img = m_badge->imageFor(); img && !img->isNull()) {
            QImage shown = *img;
            // Only the favourite picture is tinted, and the tint is applied to a copy, so the
            // shared asset stays as it is.
            if (AP::i()->favoriteImageColorTransform && m_badge == Assets::favoriteMulti())
                shown = C::getColorTransfromFromWhite(*AP::i()->favoriteImageColorTransform).apply(shown);
            // Fits the picture into the badge square without distorting it: 80 x 40 in a square of
            // 38 becomes 38 x 19, centred.
            QSize s = shown.size().scaled(m_badgeRect.size(), Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRect(m_badgeRect.center() - QPoint(s.width() / 2, s.height() / 2), s), shown);
        }
    }
    if (!m_progressRect.isNull()) {
        p.fillRect(m_progressRect, rgb(PROGRESS_TRACK_COLOR));
        p.fillRect(progressFillRect(), rgb(PROGRESS_FILL_COLOR));
    }
}

void PhonePubItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_pressed ? rgb(Colors::MATERIAL_COLOR) : rgb(m_rowColor));
    if (!_pub) return;
    // The standard row separator.
    p.fillRect(QRect(0, height() - 1, width(), 1), rgb(Colors::MATERIAL_COLOR));
    drawBadgeAndProgress(p);
}

void PhonePubItemRenderer::mousePressEvent(QMouseEvent* e) {
    // An ignored event goes on to the parent widget, so other buttons are left to the grid.
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
    update();
}

void PhonePubItemRenderer::mouseReleaseEvent(QMouseEvent* e) {
    // A release counts only after a press taken by this renderer. Releasing outside its bounds
    // removes the highlight but opens nothing.
    if (!m_pressed) return e->ignore();
    m_pressed = false;
    update();
    // The tap goes no further up.
    e->accept();
    if (!rect().contains(e->position().toPoint()) || !_pub) return;
    // The grid that owns the renderer opens the details; with an owner of another type the cast
    // gives null and the tap ends here.
    if (auto* group = qobject_cast<PubDataGroupBase*>(owner())) group->dispatchPubDetails(_pub);
}

// Uses the text after the last slash as file name, or the whole source if it has no slash. It
// becomes part of a path on disk, so a name that fails the guid check yields an empty string,
// which keepLocalCopy takes as "do not store".
QString PhonePubItemRenderer::localCopyName(const QString& source) {
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    return IssueFileNames::isSafeGuid(name) ? name : QString();
}

void PhonePubItemRenderer::iconDisplayLoadHandler(bool ok, const QString& source, const QString& error) {
    if (!_pub) return;
    if (ok) {
        keepLocalCopy(source);
        return;
    }
    Log::info(TAG, QStringLiteral("cover failed: ") + error);
    // The failure is noted on the issue and not on this widget, so it still holds when the
    // renderer moves on to another item.
    _pub->setUseLowResImage(true);
    _pubChanged = true;
    scheduleCommit();
}

void PhonePubItemRenderer::keepLocalCopy(const QString& source) {
    if (source.startsWith(QLatin1String("file:"))) return;  // the copy itself
    const QString name = localCopyName(source);
    const QString folder = _pub->pathToFolder();
    if (name.isEmpty() || folder.isEmpty()) return;  // shown from the network only
    const QString path = folder + QLatin1Char('/') + name;
    // An existing copy is kept as it is; a newer picture under the same name does not replace it
    // here.
    if (QFileInfo::exists(path)) return;
    const QImage picture = m_cover->image();
    if (picture.isNull()) return;
    Log::info(TAG, QStringLiteral("saving local copy ") + _pub->name());
    std::weak_ptr<PublicationModel> issue = _pub;
    QPointer<PhonePubItemRenderer> self = this;
    // Encoding and writing wait until the load handler has returned. The picture and the paths are
    // captured by value because the renderer may show another issue by then, and the weak issue
    // pointer does not keep the model alive.
    QTimer::singleShot(0, this, [self, issue, picture, folder, path] {
        if (!QDir().mkpath(folder)) return;
        // Checked again because another renderer of the same issue may have written the file since
        // the timer was set.
        if (QFileInfo::exists(path)) return;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Encodes into memory first, so a picture that cannot be encoded never touches the disk.
        if (!picture.save(&buffer, "PNG", 90)) return;  // fast compression
        QSaveFile file(path);
        // QSaveFile puts the data under its final name only on commit. After a short write or a
        // failed commit no partial picture is left there to be taken for a complete copy.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            Log::info(TAG, QStringLiteral("local copy not written: ") + file.errorString());
            return;
        }
        if (!self) return;
        auto pub = issue.lock();
        // Only a renderer still showing the same issue switches to the file; otherwise the cover
        // of another issue would get this address.
        if (pub && self->_pub == pub)
            self->m_cover->adoptSource(QStringLiteral("file://") +
                                       QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    });
}

// ---------------------------------------------------------------- tiles

TabletPubItemRenderer::TabletPubItemRenderer(QWidget* parent) : PhonePubItemRenderer(parent) {
    _nameDisplay->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = _nameDisplay->font();
    f.setBold(false);
    _nameDisplay->setFont(f);
    // Tiles have no room for the issue tag; their layout keeps it hidden, although the commit
    // still fills in its text.
    _issueTagDisplay->hide();
    m_cover->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    if (_statusDisplay && AP::i()->isPhone) {
        QFont sf = _statusDisplay->font();
        sf.setPixelSize(10);
        _statusDisplay->setFont(sf);
    }
}

QSize TabletPubItemRenderer::coverSize() const {
    return AP::i()->isPhone ? QSize(100, 110) : QSize(140, 150);
}

QSize TabletPubItemRenderer::sizeHint() const {
    return AP::i()->isPhone ? QSize(StoreGeometry::PHONE_TILE_WIDTH, StoreGeometry::PHONE_TILE_HEIGHT)
                            : QSize(StoreGeometry::TABLET_TILE_WIDTH, StoreGeometry::TABLET_TILE_HEIGHT);
}

// Goes by the percentage whatever the status: a download paused at 40 keeps its bar, while 0 and
// 100 show none.
bool TabletPubItemRenderer::progressShown() const {
    return _pub && _pub->percent_downloaded() > 0 && _pub->percent_downloaded() < 100;
}

// Stacks the parts from top to bottom: one line of status, the cover, up to two lines of name and
// the progress bar. The heights of the texts are needed first, since the cover takes what they
// leave.
void TabletPubItemRenderer::layoutParts() {
    m_progressRect = QRect();
    m_shadowRect = QRect();
    const bool shown = _pub != nullptr;
    m_cover->setVisible(shown);
    _nameDisplay->setVisible(shown);
    _issueTagDisplay->setVisible(false);
    if (_statusDisplay) _statusDisplay->setVisible(shown);
    if (!shown) return;
    const int P = PADDING(), G = VGAP(), D = DECORATOR_SIZE();
    const int W = width(), H = height();
    const int IW = W - 2 * P;
    int S = 0;
    if (_statusDisplay) {
        setupStatus(_statusDisplay);
        S = textHeight(_statusDisplay, IW, 1);
        _statusDisplay->setGeometry(P, P, IW, S);
    }
    _nameDisplay->setAlignment((_nameIsArabic ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop);
    const int nameH = textHeight(_nameDisplay, IW, 2);
    const int boxW = qMin(280, IW);
    const int top = P + S + G;
    // The cover gives way where the tile is too short for the name under it.
    const int room = H - top - G - nameH - P / 2;
    // With a height of 200, top at 40, a gap of 4, a name 34 high and padding 16, the room is 200
    // - 40 - 4 - 34 - 8 = 114, so a cover of 150 shrinks to 114. A negative room gives height 0.
    const int boxH = qMax(0, qMin(coverSize().height(), room));
    const int left = (W - boxW) / 2;
    m_cover->setGeometry(left, top, boxW, boxH);
    _nameDisplay->setGeometry(P, top + boxH + G, IW, nameH);
    // Sits at the lower right corner of a cover of nominal width, centred in the tile: for a tile
    // 200 wide, a cover of 140 and a badge of 38, it starts at 100 + 70 - 38 = 132 and ends at
    // 170.
    m_badgeRect = QRect(qRound(W / 2.0 + coverSize().width() / 2.0 - D), top + boxH - D, D, D);
    if (progressShown()) {
        m_cover->setLoadDelay(0);
        // Normally below the name, but moved up in a short tile so that the bar stays 2 above the
        // bottom edge.
        const int y = qMin(top + boxH + G + nameH + G, H - PROGRESS_HEIGHT - 2);
        m_progressRect = QRect(P, y, IW, PROGRESS_HEIGHT);
    }
    measureShadow();
}

void TabletPubItemRenderer::measureShadow() {
    m_shadowRect = QRect();
    // The shadow is meant for white tiles alone; any other row colour leaves the rectangle null,
    // and nothing is drawn.
    if ((m_rowColor & 0xFFFFFF) != 0xFFFFFF) return;
    const QImage pic = m_cover->image();
    const QRect box = m_cover->geometry();
    if (pic.isNull() || box.isEmpty()) return;
    // Repeats the fit of the cover, centred and resting on the bottom of its box, to find the
    // picture's real outline. A 400 x 600 picture in a box of 280 x 150 has scale max(4, 1.43) =
    // 4, so it covers 100 x 150, 90 in from the left.
    const double scale = qMax(double(pic.height()) / box.height(), double(pic.width()) / box.width());
    const int dw = int(pic.width() / scale), dh = int(pic.height() / scale);
    const int left = box.left() + (box.width() - dw) / 2;
    const int top = box.top() + (box.height() - dh);
    if (qAlpha(pic.pixel(0, 0)) == 0) return;  // a cover with transparent margins
    // Raised by 5 here and moved down by 8 when painted, so the shadow ends up 3 lower than the
    // picture.
    m_shadowRect = QRect(left, top - 5, dw, dh);
}

void TabletPubItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), rgb(m_rowColor));
    if (!_pub) return;
    // The picture may arrive after the last layout, so the outline is measured again before
    // painting.
    if (m_cover->isLoaded()) measureShadow();
    if (!m_shadowRect.isNull()) {
        // A soft shadow under the cover: colour 0x121212, alpha 0.25, 8 down.
        for (int i = 8; i > 0; --i) {
            // Larger rectangles come first and are fainter: the alpha grows from 2 at i = 8 to 16
            // at i = 1. The overlapping layers add up towards the middle and make the soft edge.
            QColor c(0x12, 0x12, 0x12, int(64.0 * (9 - i) / 8 / 4));
            p.fillRect(m_shadowRect.translated(0, 8).adjusted(-i, -i, i, i), c);
        }
    }
    // A pressed tile is darkened over its background and shadow, where the row swaps its fill
    // colour instead.
    if (m_pressed) p.fillRect(rect(), QColor(0, 0, 0, 40));
    drawBadgeAndProgress(p);
}

DesktopPubItemRenderer::DesktopPubItemRenderer(QWidget* parent) : TabletPubItemRenderer(parent) {
    m_cover->setSmooth(true);
    m_cover->setLoadDelay(0);
    // Starts from the renderer's own font and not the label's, so the font set up by the base
    // constructors is replaced as a whole.
    QFont f = font();
    f.setPixelSize(18);
    _nameDisplay->setFont(f);
    if (_statusDisplay) _statusDisplay->setFont(f);
}

QSize DesktopPubItemRenderer::sizeHint() const {
    return QSize(StoreGeometry::DESKTOP_TILE_WIDTH, StoreGeometry::DESKTOP_TILE_HEIGHT);
}
