/*
 * Shows one issue in a popup and keeps its progress bar and action button in step with the model.
 * Opening builds the widgets once, fits them to the stage and then centres the result. The build
 * ends by attaching listeners to the issue; these refresh the display on status or percentage
 * changes and close the popup when the issue is deleted. Taps leave as events dispatched on the
 * popup, except for the favourite, which is written straight to the model. The listeners hold a
 * raw pointer to the popup, so they are removed on closing and again in the destructor.
 */
#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubstore/pubDetails/DeleteActionPopup.h"
#include "readerlibrary/pubstore/pubDetails/Preview.h"
#include "readerlibrary/pubstore/pubDetails/PubActionButton.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("PublicationDetails");
// Pads to six digits, so 0x00509F gives "#00509f"; without padding the leading zeros would be lost
// and the text would no longer be an RRGGBB colour.
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

QLabel* makeLabel(QWidget* parent, const QString& name, int pixelSize, bool bold, quint32 color) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    // Names and descriptions come from the issue's data; plain text keeps any markup in them from
    // being interpreted.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(Density::px(pixelSize));
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;").arg(hex(color)));
    return l;
}

// The issue's date as a reader expects it, in the reader's language.
QString displayDate(const PublicationModel& pub) {
    // An issue whose date cannot be parsed shows its raw date text, which may be empty; build()
    // then falls back to the issue tag.
    const QDateTime when = pub.dateObject();
    if (!when.isValid()) return pub.date();
    const QLocale locale(RM::locale() == RM::DE_DE ? QLocale::German : QLocale::English);
    // The conversion to local time comes before the day is taken, so 23:30 UTC on 1 March reads as
    // 2 March for a reader one hour ahead.
    return locale.toString(when.toLocalTime().date(), QLocale::LongFormat);
}
}  // namespace

PublicationDetails::PublicationDetails(QWidget* parent) : GenericPopupContainer(parent) {
    setObjectName(QStringLiteral("publicationDetails"));
    m_padding = AP::i()->isPhone ? 8 : 16;
}

// Covers a popup destroyed without closing() having run; after a normal close m_followed is
// already empty and this does nothing.
PublicationDetails::~PublicationDetails() { stopFollowing(); }

void PublicationDetails::opened() {
    GenericPopupContainer::opened();
    // Built on first opening rather than in the constructor, because the opener sets pub in
    // between. The order matters after that too: fitToStage needs the finished layout, and
    // centring needs the final size.
    if (!m_built) build();
    fitToStage();
    PopUpManager::centerPopUp(this);
}

// Creates the widget tree, fills it from the issue, then sets visibility, progress and listeners.
// Without an issue the texts stay empty and the later steps that need one return early.
void PublicationDetails::build() {
    m_built = true;
    const bool phone = AP::i()->isPhone;
    const int pad = Density::px(m_padding);
    // The popup is on show when it is built: its parts go into one content
    // widget that is shown at the end, so that each takes its room.
    auto* wrap = new QVBoxLayout(this);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    wrap->addWidget(content);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(pad, Density::px(8), pad, pad);
    outer->setSpacing(Density::px(4));

    closeBtn = new SimpleButton(content);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setFont(IconFont::font(Density::px(20)));
    // A private-use character, which needs the icon font set just above to appear as a symbol.
    closeBtn->setText(QChar(0xF00D));
    closeBtn->setAlignment(Qt::AlignCenter);
    closeBtn->setFixedSize(Density::px(36), Density::px(36));
    closeBtn->setStyleSheet(QStringLiteral("color:%1;").arg(hex(Colors::MAIN_TEXT_COLOR_SUB_COLOR)));
    closeBtn->setAccessibleName(RM::s(QStringLiteral("button.cancel")));
    connect(closeBtn, &SimpleButton::clicked, this, [this] { close(false); });
    outer->addWidget(closeBtn, 0, Qt::AlignRight);

    auto* body = new QBoxLayout(phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    body->setSpacing(pad);
    outer->addLayout(body, 1);
    // Kept so that fitToStage can switch the direction later without rebuilding the contents.
    m_body = body;

    cover = new Preview(content);
    body->addWidget(cover, 0, phone ? Qt::AlignHCenter : Qt::AlignTop);

    auto* info = new QWidget(content);
    info->setObjectName(QStringLiteral("info"));
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Density::px(8));
    // This minimum feeds the popup's minimumSizeHint, which fitToStage compares with the available
    // width. The wrapping labels alone would allow a much narrower column.
    info->setMinimumWidth(Density::px(phone ? 200 : 260));
    info->setMaximumWidth(Density::px(phone ? 400 : 320));
    body->addWidget(info, 1);

    title = makeLabel(info, QStringLiteral("title"), 22, true, Colors::MAIN_TEXT_COLOR);
    subTitle = makeLabel(info, QStringLiteral("subTitle"), 14, false, Colors::MAIN_TEXT_COLOR_SUB_COLOR);
    description = makeLabel(info, QStringLiteral("description"), 14, false, Colors::MAIN_TEXT_COLOR);
    column->addWidget(title);
    column->addWidget(subTitle);
    column->addWidget(description);
    // Takes up the spare height, so progress and buttons sit at the bottom of the column beside a
    // tall cover.
    column->addStretch(1);

    progressGroup = new QWidget(info);
    progressGroup->setObjectName(QStringLiteral("progressGroup"));
    auto* progressRow = new QHBoxLayout(progressGroup);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(Density::px(8));
    progressBackground = new QWidget(progressGroup);
    progressBackground->setObjectName(QStringLiteral("progressBackground"));
    progressBackground->setFixedHeight(Density::px(6));
    progressBackground->setAutoFillBackground(true);
    progressBackground->setStyleSheet(QStringLiteral("background:#ECF0F1;"));
    // The filled part is not in a layout, so its size must be set by hand; eventFilter does that
    // whenever the bar is resized.
    progressBackground->installEventFilter(this);
    progressForeground = new QWidget(progressBackground);
    progressForeground->setObjectName(QStringLiteral("progressForeground"));
    progressForeground->setStyleSheet(QStringLiteral("background:%1;").arg(hex(Colors::BRAND_COLOR)));
    progressForeground->setGeometry(0, 0, 0, Density::px(6));
    percentLabel =
        makeLabel(progressGroup, QStringLiteral("percentLabel"), 13, false, Colors::MAIN_TEXT_COLOR);
    percentLabel->setWordWrap(false);
    // Reserves room for the widest value, so the bar beside it does not change length when the
    // percentage goes from 9% to 10% or reaches 100%.
    percentLabel->setMinimumWidth(
        QFontMetrics(percentLabel->font()).horizontalAdvance(QStringLiteral("100%")));
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressRow->addWidget(progressBackground, 1, Qt::AlignVCenter);
    progressRow->addWidget(percentLabel);
    column->addWidget(progressGroup);

    actionBtnGroup = new QWidget(info);
    actionBtnGroup->setObjectName(QStringLiteral("actionBtnGroup"));
    auto* buttonRow = new QHBoxLayout(actionBtnGroup);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    actionBtn = new PubActionButton(actionBtnGroup);
    actionBtn->setMinimumHeight(Density::px(44));
    buttonRow->addWidget(actionBtn, 1);
    column->addWidget(actionBtnGroup);
    connect(actionBtn, &PubActionButton::clicked, this, &PublicationDetails::onActionButtonClicked);

    actionGroup = new QWidget(info);
    actionGroup->setObjectName(QStringLiteral("actionGroup"));
    auto* actionRow = new QHBoxLayout(actionGroup);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(Density::px(8));
    column->addWidget(actionGroup);

    if (pub) {
        title->setText(pub->name());
        // The issue's date; the publisher's tag where the issue has none.
        const QString date = displayDate(*pub);
        subTitle->setText(date.isEmpty() ? pub->issue_tag() : date);
        description->setText(pub->description());
        // A hidden widget takes no room in the layout, so no gap stays where the description would
        // be.
        if (description->text().isEmpty()) C::hide(description);
        cover->setPub(pub);
        actionBtn->setPub(pub);
    }
    setupActionButtons();
    content->show();
    // Shown from the start while the issue is queued or downloading.
    updateProgress();
    // Comes last because the listeners use actionBtn and the progress widgets, which must exist
    // before the first notice arrives.
    followIssue();
}

// Creates each button on the first call only, then refreshes the icon, refills the row and decides
// its visibility. A repeated call therefore adds no second button or connection.
void PublicationDetails::setupActionButtons() {
    const bool kolwen = AP::i()->isKolwenStyle();
    if (!favoriteBtn) {
        favoriteBtn = new ToolbarButton(actionGroup);
        favoriteBtn->setObjectName(QStringLiteral("favoriteBtn"));
        // The customer look shows its icons in their own colours, so tinting is switched off for
        // both buttons.
        if (kolwen) favoriteBtn->useTint = false;
        connect(favoriteBtn, &ToolbarButton::clicked, this, &PublicationDetails::onFavoriteClicked);
    }
    updateFavoriteIcon();
    if (!trashBtn) {
        trashBtn = new ToolbarButton(actionGroup);
        trashBtn->setObjectName(QStringLiteral("trashBtn"));
        if (kolwen) trashBtn->useTint = false;
        trashBtn->setIconSource(kolwen ? Assets::qvTrashMulti() : Assets::deleteBigMulti());
        connect(trashBtn, &ToolbarButton::clicked, this, [this] { onTrashClicked(); });
    }
    // takeAt hands over the layout item, not the widget: deleting it empties the row while the
    // buttons live on as children of actionGroup and are added again below.
    auto* row = static_cast<QHBoxLayout*>(actionGroup->layout());
    while (row->count() > 0) delete row->takeAt(0);
    row->addWidget(favoriteBtn);
    row->addWidget(trashBtn);
    row->addStretch(1);
    // Decided once: an issue that becomes ready while the popup is open gets
    // the row the next time its details are opened.
    if (pub && pub->is_ready_to_view())
        C::show(actionGroup);
    else
        C::hide(actionGroup);
}

// Shows the favourite in one of two ways: the customer look keeps a single pin icon and changes
// its opacity, the other look swaps between a filled and an outlined icon.
void PublicationDetails::updateFavoriteIcon() {
    if (!favoriteBtn) return;
    const bool fav = pub && pub->favorite();
    if (AP::i()->isKolwenStyle()) {
        if (!favoriteBtn->iconSource()) favoriteBtn->setIconSource(Assets::pinMulti());
        if (!m_favoriteAlpha) {
            m_favoriteAlpha = new QGraphicsOpacityEffect(favoriteBtn);
            // The button takes ownership of the effect, so m_favoriteAlpha is only a borrowed
            // pointer and stays usable as long as the button keeps this effect.
            favoriteBtn->setGraphicsEffect(m_favoriteAlpha);
        }
        m_favoriteAlpha->setOpacity(fav ? 1.0 : 0.5);
    } else {
        favoriteBtn->setIconSource(nullptr);
        favoriteBtn->setIconSource(fav ? Assets::likeFilledBigMulti() : Assets::likeBigMulti());
    }
    favoriteBtn->update();
}

// Registers two listeners on the issue with the popup as owner; stopFollowing uses that same owner
// to remove them.
void PublicationDetails::followIssue() {
    if (!pub) return;
    m_followed = pub;
    listen(
        pub.get(), PropertyChangeEvent::Type,
        [this](Event& e) {
            const QString name = static_cast<PropertyChangeEvent&>(e).property();
            // Other properties do not affect the bar or the button. A change of "favorite" ends
            // here as well, which is why onFavoriteClicked refreshes its icon itself.
            if (name != QLatin1String("status") && name != QLatin1String("percent_downloaded")) return;
            updateProgress();
            actionBtn->setActionButtonState(&e);
        },
        this);
    listen(
        pub.get(), PubEvent::PUB_DELETED,
        [this](Event& e) {
            auto* notice = dynamic_cast<PubEvent*>(&e);
            stopFollowing();
            // The received event is only borrowed for the duration of the dispatch, so the close
            // data gets an event of its own on the heap. The popup's own issue stands in if the
            // notice is of another type.
            auto data = std::make_shared<PubEvent>(notice ? notice->pub : pub, PubEvent::PUB_DELETED);
            // The popup may already have been closed by another listener of the same notice; the
            // check avoids closing it twice.
            if (isOpen()) close(true, QVariant::fromValue(data));
        },
        this);
}

// Removes the listeners from the issue they were put on, recorded in m_followed, even if the
// public pub has been changed since. The weak pointer does not prolong the issue's life: if the
// issue is gone there is nothing to remove. Clearing it at the end makes repeated calls harmless.
void PublicationDetails::stopFollowing() {
    if (auto p = m_followed.lock()) {
        if (auto* d = EventDispatcher::find(p.get())) {
            d->removeEventListeners(PropertyChangeEvent::Type, this);
            d->removeEventListeners(PubEvent::PUB_DELETED, this);
        }
    }
    m_followed.reset();
}

void PublicationDetails::closing() { stopFollowing(); }

// Without the opacity effect, which only the customer look creates, the button counts as fully
// opaque.
double PublicationDetails::favoriteAlpha() const {
    return m_favoriteAlpha ? m_favoriteAlpha->opacity() : 1.0;
}

int PublicationDetails::progressWidth() const { return progressForeground ? progressForeground->width() : 0; }

// Hides the group first and shows it again only for a running, starting or queued download, so a
// paused, finished or failed one loses its bar without a case of its own.
void PublicationDetails::updateProgress() {
    if (!progressGroup || !pub) return;
    C::hide(progressGroup);
    const QString status = pub->status();
    if (status == DownloadStatus::DOWNLOADING || status == DownloadStatus::STARTING ||
        status == DownloadStatus::QUEUED) {
        C::show(progressGroup);
        const int percent = pub->percent_downloaded();
        percentLabel->setText(QString::number(percent) + QLatin1Char('%'));
        // Multiplies before dividing, since percent / 100 in whole numbers would be 0 below 100. A
        // bar 300 wide at 45% gives 13500 / 100 = 135. During build() the bar may not have its
        // final width yet; eventFilter then repeats the calculation.
        progressForeground->setGeometry(0, 0, progressBackground->width() * percent / 100,
                                        progressBackground->height());
    }
}

bool PublicationDetails::eventFilter(QObject* o, QEvent* e) {
    // The filled part follows the bar's width as the layout settles.
    if (o == progressBackground && e->type() == QEvent::Resize && pub)
        progressForeground->setGeometry(0, 0, progressBackground->width() * pub->percent_downloaded() / 100,
                                        progressBackground->height());
    // The event is only observed, so it still goes on to the base class and the bar.
    return GenericPopupContainer::eventFilter(o, e);
}

void PublicationDetails::onActionButtonClicked() {
    if (!pub || !actionBtn) return;
    // The button's state decides, never its (translated) label.
    switch (actionBtn->state()) {
        case PubActionButton::State::View: {
            // The event lives on the stack, so a handler that needs it after the dispatch has to
            // copy it.
            PubEvent view(pub, PubEvent::VIEW);
            dispatchEvent(this, view);
            // Closed after the dispatch, so handlers still find the popup open; one of them may
            // have closed it already, hence the check.
            if (isOpen()) close(false);
            break;
        }
        // A tap on a download set aside resumes it.
        case PubActionButton::State::SetAside:
        // The popup stays open here: the status changes that follow come back through the issue's
        // listener and update button and bar.
        case PubActionButton::State::Download: {
            PubEvent download(pub, PubEvent::DOWNLOAD_PUB);
            dispatchEvent(this, download);
            break;
        }
        // A tap in these states is accepted but has no effect, since the button itself is not
        // disabled.
        case PubActionButton::State::Paused:
        case PubActionButton::State::PleaseWait:
        case PubActionButton::State::Queued:
            break;
    }
}

void PublicationDetails::onFavoriteClicked() {
    if (!pub) return;
    pub->setFavorite(!pub->favorite());
    updateFavoriteIcon();
}

// Deletes nothing itself. If the issue is deleted, this popup learns of it from the PUB_DELETED
// notice and closes then.
DeleteActionPopup* PublicationDetails::onTrashClicked() {
    if (!pub) return nullptr;
    auto* popup = new DeleteActionPopup;
    // Handed over before open(), as the choices popup has no other source for its issue here.
    popup->pub = pub;
    popup->open(nullptr, true);
    return popup;
}

// Sizes the popup to its contents, limited to the stage less 16 units in each direction. It runs
// on opening and on each stage resize, so it first undoes what the previous run fixed.
void PublicationDetails::fitToStage() {
    QWidget* stage = PopUpManager::stage();
    if (!stage) return;
    // The stage is measured in screen pixels and the popup in unscaled units: a stage 1024 wide at
    // scale 2 leaves 512 - 16 = 496. A scale of zero or less counts as 1, which avoids a division
    // by zero.
    const double scale = C::APP_SCALE() > 0 ? C::APP_SCALE() : 1.0;
    const int roomW = int(stage->width() / scale) - 16;
    const int roomH = int(stage->height() / scale) - 16;
    // Lifts the limit of the previous run; otherwise adjustSize could not grow the popup after the
    // window became larger.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A window too narrow for the cover beside the texts puts the cover above them.
    if (m_body && !AP::i()->isPhone) {
        // Goes back to side by side before measuring, because minimumSizeHint depends on the
        // current direction. Measured while stacked, the popup would seem to fit and never find
        // its way back correctly.
        m_body->setDirection(QBoxLayout::LeftToRight);
        m_body->setAlignment(cover, Qt::AlignTop);
        if (minimumSizeHint().width() > roomW) {
            m_body->setDirection(QBoxLayout::TopToBottom);
            m_body->setAlignment(cover, Qt::AlignHCenter);
        }
    }
    adjustSize();
    QSize s = size();
    if (s.width() > roomW) s.setWidth(roomW);
    if (s.height() > roomH) s.setHeight(roomH);
    // Keeps later layout changes within the stage. At least 1 is used because a tiny stage makes
    // the room negative.
    setMaximumSize(qMax(1, roomW), qMax(1, roomH));
    resize(s);
}

void PublicationDetails::stageResized(const QSize& size) {
    GenericPopupContainer::stageResized(size);
    fitToStage();
    // Fitting may have changed the size, so the position is worked out afterwards.
    PopUpManager::centerPopUp(this);
}

void PublicationDetails::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get() & 0xFFFFFF));
}
