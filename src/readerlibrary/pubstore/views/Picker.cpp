/*
 * Shows a model's containers as a horizontal strip and turns a selection or a click on see-all
 * into an event. setPickerModel only marks the strip as out of date; rebuild() follows from the
 * event loop, or sooner through validateNow(), and sets the starting selection and scroll
 * position. After that, changeHandler() keeps the description in step with the selection. Index
 * and scroll position are also copied into static fields of StoreView, which all pickers share.
 * The arrow buttons move the scroll position and leave the selection alone.
 */
#include "readerlibrary/pubstore/views/Picker.h"

#include "platform/core/EventDispatcher.h"
#include "platform/ui/DataGroup.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/PickerEvent.h"
#include "readerlibrary/pubstore/renderers/PickerListRenderer.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/skins/ArrowButtonSkins.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace {
QWidget* makePickerRenderer(QWidget* p) { return new PickerListRenderer(p); }
QWidget* makeKolwenPickerRenderer(QWidget* p) { return new KolwenPickerListRenderer(p); }

void fill(QWidget* w, quint32 c) {
    w->setAttribute(Qt::WA_StyledBackground);
    // The mask drops the top byte, and the zero padding keeps the six digits a style sheet colour
    // needs.
    w->setStyleSheet(QStringLiteral("background:#%1;").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

constexpr quint32 KOLWEN_BACKGROUND = 0xF2F2F2;

// "SEE ALL" in the look's accent, readable on the look's background.
quint32 seeAllColour(bool kolwen) {
    return kolwen ? Colors::readableOn(C::QV_BTN_BLUE, KOLWEN_BACKGROUND) : Colors::brandOn(Colors::MATERIAL_COLOR);
}
}  // namespace

int Picker::listHeight() { return AP::i()->isPhone ? 90 : 120; }

Picker::Picker(QWidget* parent) : QWidget(parent) {
    const bool kolwen = AP::i()->isKolwenStyle();
    background = new QWidget(this);
    fill(background, Colors::MATERIAL_COLOR);
    kolwenBackground = new QWidget(this);
    fill(kolwenBackground, KOLWEN_BACKGROUND);
    // The look decides which background shows.
    C::hide(kolwen ? background : kolwenBackground);
    C::show(kolwen ? kolwenBackground : background);
    background->setVisible(!kolwen);
    kolwenBackground->setVisible(kolwen);

    pickerList = new DataGroup(this);
    pickerList->setOrientation(DataGroup::Orientation::Horizontal);
    pickerList->setGap(GAP);
    pickerList->setSelectable(true);
    pickerList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The look is captured by value, so the kind of renderer stays as it was at construction;
    // showEvent refreshes colours only.
    pickerList->setRendererFunction([kolwen](const QVariant&) -> DataGroup::Factory {
        return kolwen ? &makeKolwenPickerRenderer : &makePickerRenderer;
    });
    connect(pickerList, &DataGroup::selectionChanged, this, &Picker::changeHandler);

    description = new QLabel(this);
    description->setWordWrap(true);
    // Sizes of their own: the strip moves between header widgets of the
    // store screen, and an inherited font would change with the move.
    QFont df = description->font();
    df.setPixelSize(18);
    description->setFont(df);

    seeAllBtn = new SimpleButton(this);
    seeAllBtn->setText(RM::s(QStringLiteral("storefront.category.seeAll")).toUpper());
    QFont f = seeAllBtn->font();
    f.setBold(true);
    f.setPixelSize(18);
    seeAllBtn->setFont(f);
    QPalette bp = seeAllBtn->palette();
    bp.setColor(QPalette::WindowText,
                QColor::fromRgb(seeAllColour(kolwen) & 0xFFFFFF));
    seeAllBtn->setPalette(bp);
    seeAllBtn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(seeAllBtn, &SimpleButton::clicked, this, &Picker::seeAllClicked);

    previousButton = new ImageButton(this);
    // The button takes over ownership of the skin.
    previousButton->setSkin(std::make_unique<PreviousButtonSkin>());
    nextButton = new ImageButton(this);
    nextButton->setSkin(std::make_unique<NextButtonSkin>());
    // Both arrows stay hidden until enterEvent finds a strip that needs paging.
    previousButton->hide();
    nextButton->hide();
    connect(previousButton, &QAbstractButton::clicked, this, &Picker::previousClicked);
    connect(nextButton, &QAbstractButton::clicked, this, &Picker::nextClicked);
}

void Picker::showEvent(QShowEvent*) {
    // Colours of the theme in force (it may have come after the picker was made).
    const bool kolwen = AP::i()->isKolwenStyle();
    fill(background, Colors::MATERIAL_COLOR);
    auto css = [](quint32 c) {
        return QStringLiteral("color:#%1;").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    };
    description->setStyleSheet(css(kolwen ? 0x333333u : Colors::MAIN_TEXT_COLOR.get()));
    seeAllBtn->setStyleSheet(css(seeAllColour(kolwen)));
}

// The height comes to 16 + 90 + 8 + 40 = 154 on a phone and 184 elsewhere.
QSize Picker::sizeHint() const { return QSize(600, 16 + listHeight() + 8 + 40); }

void Picker::setPickerModel(const PickerModelPtr& model) {
    if (model == m_model) return;
    m_model = model;
    PropertyChangeEvent e(QStringLiteral("pickerModel"), {}, {});
    // Listeners run before the rebuild, so pickerList still holds the old entries at this point.
    EventDispatcher::dispatch(this, e);
    m_itemsDirty = true;
    // Several models set in one go lead to a single rebuild: the first timer clears the flag and
    // the later ones find nothing to do. With this as context, a timer that outlives the picker
    // does not fire into it.
    QTimer::singleShot(0, this, [this] {
        if (m_itemsDirty) rebuild();
    });
}

void Picker::validateNow() {
    if (m_itemsDirty) rebuild();
}

void Picker::rebuild() {
    m_itemsDirty = false;
    QVariantList items;
    const int copies = AP::i()->isKolwenStyle() ? KOLWEN_REPEAT : 1;
    if (m_model) {
        const QList<IEntityPtr> members = m_model->entities();
        // The whole sequence is appended copy after copy, so 4 containers become 200 entries when
        // KOLWEN_REPEAT applies. Without a model the strip is emptied.
        for (int c = 0; c < copies; ++c)
            for (const IEntityPtr& e : members) items << StoreItem::of(e);
    }
    pickerList->setDataProvider(items);
    pickerList->validateNow();
    initiateSelectedIndex();
}

void Picker::initiateSelectedIndex() {
    const int n = pickerList->length();
    if (AP::i()->isKolwenStyle()) {
        // With 4 containers n is 200 and the index 100, the first container of the 26th copy,
        // which leaves as many entries before it as from it on. An empty strip selects -1.
        const int index = n / 2;
        pickerList->setSelectedIndex(n == 0 ? -1 : index);
        const int slot = KolwenPickerListRenderer::entryWidth() + GAP;
        // Scrolls so that the selected entry stands in the middle of the viewport. With entries
        // 150 wide, a gap of 8 and a viewport of 750, entry 100 starts at 15800 and x is 15800 -
        // 300 = 15500.
        const int x =
            slot * index - (pickerList->viewport()->width() - KolwenPickerListRenderer::entryWidth()) / 2;
        pickerList->setHorizontalScrollPosition(x);
    } else {
        pickerList->setSelectedIndex(n == 0 ? -1 : 0);
        pickerList->setHorizontalScrollPosition(0);
    }
    pickerList->validateNow();
    // Selection and scroll position are both final here, so the shared copies match what the strip
    // shows.
    writeStatics();
    // The strip starts with a selection, so its description shows from the start.
    if (const ContainerBasePtr c = selectedContainer()) description->setText(c->description());
}

void Picker::writeStatics() {
    StoreView::currentSelectedPickerIndex = pickerList->selectedIndex();
    StoreView::currentPickerHorizontalScrollPosition = pickerList->horizontalScrollPosition();
}

ContainerBasePtr Picker::selectedContainer() const {
    const int i = pickerList->selectedIndex();
    // Covers -1 for no selection as well as an index past the end; callers take null as nothing
    // selected.
    if (i < 0 || i >= pickerList->length()) return nullptr;
    return StoreItem::containerOf(pickerList->dataProvider().at(i));
}

void Picker::changeHandler(int) {
    // The shared position is written even if no container is selected, while the description and
    // the event need one.
    writeStatics();
    const ContainerBasePtr c = selectedContainer();
    if (!c) return;
    description->setText(c->description());
    PickerEvent e(PickerEvent::PICKER_SELECTION_CHANGED, c, true);
    EventDispatcher::dispatch(this, e);
}

void Picker::seeAllClicked() {
    const ContainerBasePtr c = selectedContainer();
    if (!c) return;
    ContainerEvent e(ContainerEvent::SHOW_CONTAINER, c->id(), true);
    EventDispatcher::dispatch(this, e);
}

void Picker::playTo(int x) {
    // The goal is kept apart from the scroll position, which reaches it only when the animation
    // ends.
    m_target = x;
    // Stopping the earlier run keeps two animations from pulling the strip to different places.
    // DeleteWhenStopped destroys a finished animation, and the QPointer then reads as null.
    if (m_anim) m_anim->stop();
    auto* anim = new QVariantAnimation(this);
    m_anim = anim;
    anim->setDuration(400);
    // Starting from the present position lets a click during a running animation carry on without
    // a jump.
    anim->setStartValue(pickerList->horizontalScrollPosition());
    anim->setEndValue(x);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { pickerList->setHorizontalScrollPosition(v.toInt()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Picker::previousClicked() {
    // Goes back by one viewport width but not past the start: from 500 with a viewport of 800 the
    // target is 0.
    playTo(qMax(pickerList->horizontalScrollPosition() - pickerList->viewport()->width(), 0));
}

void Picker::nextClicked() {
    // The last position that still fills the viewport. Content of 2000 in a viewport of 800 gives
    // 1200, so a step from 800 ends there and not at 1600.
    const int maxX = pickerList->contentSize().width() - pickerList->viewport()->width();
    playTo(qMin(pickerList->horizontalScrollPosition() + pickerList->viewport()->width(), maxX));
}

void Picker::enterEvent(QEnterEvent*) {
    if (!C::isDesktop()) return;
    // A strip that fits its viewport has nothing to page, so the arrows stay hidden.
    if (pickerList->contentSize().width() <= pickerList->viewport()->width()) return;
    previousButton->show();
    nextButton->show();
    // The arrows overlap the ends of the strip and must lie above it to be seen and clicked.
    previousButton->raise();
    nextButton->raise();
    m_rollOutArmed = true;
}

void Picker::leaveEvent(QEvent*) {
    // Nothing to hide unless enterEvent has shown the arrows.
    if (!m_rollOutArmed) return;
    m_rollOutArmed = false;
    previousButton->hide();
    nextButton->hide();
}

void Picker::resizeEvent(QResizeEvent*) {
    const int W = width();
    background->setGeometry(rect());
    kolwenBackground->setGeometry(rect());
    const int entryW =
        AP::i()->isKolwenStyle() ? KolwenPickerListRenderer::entryWidth() : (AP::i()->isPhone ? 130 : 200);
    const int listH = listHeight();
    pickerList->setTileSize(entryW, listH - 4);
    pickerList->setGeometry(8, 12, W - 16,
                            listH + (pickerList->horizontalScrollBar()->isVisible() ? 0 : 0) + 14);
    const int y = pickerList->geometry().bottom() + 4;
    seeAllBtn->adjustSize();
    const int seeW = seeAllBtn->sizeHint().width() + 16;
    // Description and see-all share the width below the strip and meet without a gap. With W 600
    // and seeW 120 the description runs from 16 for 448 pixels, and see-all begins at 464. qMax
    // keeps the width from going negative in a narrow picker.
    description->setGeometry(16, y, qMax(0, W - 32 - seeW), height() - y - 4);
    seeAllBtn->setGeometry(W - 16 - seeW, y, seeW, height() - y - 4);
    const QSize b(48, 48);
    // Centres the arrow on the strip's height: 12 + (120 - 48) / 2 = 48, or 33 with the phone's
    // height of 90.
    previousButton->setGeometry(8, 12 + (listH - b.height()) / 2, b.width(), b.height());
    nextButton->setGeometry(W - 8 - b.width(), 12 + (listH - b.height()) / 2, b.width(), b.height());
}
