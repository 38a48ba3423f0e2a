#include "readerlibrary/components/AppBar.h"
#include "platform/ui/Callout.h"
#include "platform/ui/Density.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/events/SearchQueryEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/components/AppBarBackButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/skins/LibraryButtonSkin.h"
#include "readerlibrary/skins/TextColor.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <memory>

namespace {
const QString TAG = QStringLiteral("AppBar");

// The publisher's masthead: a picture with one source per density, scaled to
// fit its box with its aspect kept, centred.
class MastheadPicture : public QWidget {
public:
    MastheadPicture(std::unique_ptr<MultiDpiImageSource> source, QWidget* parent)
        : QWidget(parent), m_source(std::move(source)) {
        setFixedHeight(Density::px(44));
    }
    MultiDpiImageSource* source() const { return m_source.get(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage* img = m_source->imageFor();
        if (!img || img->isNull()) return;
        QSize s = img->size();
        s.scale(size(), Qt::KeepAspectRatio);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), *img);
    }

private:
    std::unique_ptr<MultiDpiImageSource> m_source;
};

QWidget* makeGroup(QWidget* parent) {
    auto* g = new QWidget(parent);
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return g;
}
}  // namespace

AppBar::AppBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(Density::px(HEIGHT));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Density::px(4), 0, Density::px(4), 0);
    row->setSpacing(Density::px(4));

    leftGroup = makeGroup(this);
    middleGroup = makeGroup(this);
    rightGroup = makeGroup(this);
    row->addWidget(leftGroup);
    row->addWidget(middleGroup, 1);
    row->addWidget(rightGroup);

    // The text colour is set before the buttons exist, so that their skins
    // find it when they are created.
    initialize();

    backBtn = new AppBarBackButton(leftGroup);
    leftGroup->layout()->addWidget(backBtn);
    closeBtn = makeButton(Assets::closeMulti(), leftGroup);
    libraryBtn = new ImageButton(leftGroup);
    libraryBtn->setSkin(std::make_unique<LibraryButtonSkin>());
    libraryBtn->setFixedSize(Density::px(64), Density::px(48));
    leftGroup->layout()->addWidget(libraryBtn);

    m_titleLabel = new QLabel(middleGroup);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont tf = m_titleLabel->font();
    tf.setPixelSize(Density::px(20));
    m_titleLabel->setFont(tf);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, QColor::fromRgb(m_textColor));
    m_titleLabel->setPalette(tp);
    middleGroup->layout()->addWidget(m_titleLabel);

    searchGroup = makeGroup(middleGroup);
    searchField = new QLineEdit(searchGroup);
    searchField->setPlaceholderText(RM::s(QStringLiteral("general.search")));
    searchGroup->layout()->addWidget(searchField);
    middleGroup->layout()->addWidget(searchGroup);
    // A title beside the search field keeps clear of it (a hidden one takes no room).
    middleGroup->layout()->setSpacing(Density::px(8));

    spinner = new Spinner(rightGroup);
    rightGroup->layout()->addWidget(spinner);
    reloadBtn = makeButton(Assets::reloadMulti(), rightGroup);
    externalLinkBtn = makeButton(Assets::externalLinkMulti(), rightGroup);
    downloadsBtn = makeButton(Assets::downloadsMulti(), rightGroup);
    infoBtn = makeButton(Assets::infoMulti(), rightGroup);
    helpBtn = makeButton(Assets::helpMulti(), rightGroup);
    bookshelfSettingsBtn = makeButton(Assets::settingsMulti(), rightGroup);
    settingsBtn = makeButton(Assets::settingsMulti(), rightGroup);

    // Settings icons: the customer look shows the gear in its own colours.
    if (m_kolwen) {
        for (ToolbarButton* b : {settingsBtn, bookshelfSettingsBtn}) {
            b->useTint = false;
            b->setIconSource(Assets::zahnradMulti());
        }
    }
    backBtn->setColor(m_textColor);

    shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(Density::px(8));
    shadow->setOffset(0, Density::px(2));
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    connect(backBtn, &AppBarBackButton::clicked, this, &AppBar::navigate);
    connect(closeBtn, &QAbstractButton::clicked, this, &AppBar::navigate);
    connect(infoBtn, &QAbstractButton::clicked, this, [this] {
        Event e(INFOBUTTON_CLICKED, true);
        dispatchEvent(this, e);
    });
    connect(libraryBtn, &QAbstractButton::clicked, this, [this] {
        Event e(SHOW_LIBRARY, true);
        dispatchEvent(this, e);
    });
    connect(externalLinkBtn, &QAbstractButton::clicked, this, [this] {
        Event e(EXTERNAL_LINK_CLICKED, false);
        dispatchEvent(this, e);
    });
    connect(reloadBtn, &QAbstractButton::clicked, this, [this] {
        Event e(RELOAD_BUTTON_CLICKED, false);
        dispatchEvent(this, e);
    });
    connect(helpBtn, &QAbstractButton::clicked, this, [this] {
        ShowHelpEvent e(ShowHelpEvent::SHOW_HELP, true);
        dispatchEvent(this, e);
    });
    auto sendQuery = [this] {
        SearchQueryEvent e(SearchQueryEvent::QUERY_CHANGED, searchField->text());
        dispatchEvent(this, e);
    };
    connect(searchField, &QLineEdit::textEdited, this, sendQuery);
    connect(searchField, &QLineEdit::returnPressed, this, sendQuery);
    connect(downloadsBtn, &QAbstractButton::clicked, this,
            [this] { openCalloutFor(downloadsBtn, makeDownloadsCallout, false); });
    connect(settingsBtn, &QAbstractButton::clicked, this,
            [this] { openCalloutFor(settingsBtn, makeSettingsCallout, false); });
    connect(bookshelfSettingsBtn, &QAbstractButton::clicked, this,
            [this] { openCalloutFor(bookshelfSettingsBtn, makeBookshelfSettingsCallout, true); });

    // Every flag shows or hides its control at once.
    listen(this, PropertyChangeEvent::Type, [this](Event&) { applyFlags(); }, this);
    // The downloads button shows while the download queue is not empty.
    auto followQueue = [this] { showDownloads.set(!DownloadManager::i()->downloaders().isEmpty()); };
    connect(DownloadManager::i(), &DownloadManager::queueChanged, this, followQueue);
    followQueue();
    applyFlags();

    // The parts exist: the search colour again, then the masthead.
    // The field's ground goes with its text colour: the theme's text colour
    // is written on the theme's surface, the fixed dark grey on white (else
    // white text would land on a white field in the dark theme).
    QPalette sp = searchField->palette();
    sp.setColor(QPalette::Text, QColor::fromRgb(searchTextColor()));
    sp.setColor(QPalette::Base,
                QColor::fromRgb(searchUsesThemeColours() ? Colors::MATERIAL_COLOR.get() : quint32(0xFFFFFF)));
    searchField->setPalette(sp);
    setupMasthead();
}

AppBar::~AppBar() = default;

Callout* AppBar::openCallout() const { return m_callout; }

void AppBar::initialize() {
    AP* ap = AP::i();
    m_backgroundColor = Colors::BACKGROUND_COLOR.get();
    m_kolwen = ap->isKolwenStyle();
    if (m_kolwen) m_textColor = KOLWEN_TEXT_COLOR;
    else if (ap->useBrandColorForAppBarText) m_textColor = Colors::brandOn(m_backgroundColor);
    else m_textColor = Colors::MAIN_TEXT_COLOR.get();
    TextColor::set(this, m_textColor);
}

bool AppBar::searchUsesThemeColours() const {
    const auto& os = AP::i()->osversion;
    return os && os->compareTo(Version(QStringLiteral("4.1"))) >= 0;
}

quint32 AppBar::searchTextColor() const {
    return searchUsesThemeColours() ? Colors::MAIN_TEXT_COLOR.get() : OLD_SEARCH_TEXT_COLOR;
}

ToolbarButton* AppBar::makeButton(MultiDpiImageSource* icon, QWidget* group) {
    auto* b = new ToolbarButton(group);
    b->setIconSource(icon);
    group->layout()->addWidget(b);
    return b;
}

QSize AppBar::sizeHint() const { return QSize(Density::px(360), Density::px(HEIGHT)); }

void AppBar::applyFlags() {
    if (m_titleLabel) m_titleLabel->setText(title.get());
    backBtn->setVisible(showBackButton);
    closeBtn->setVisible(showCloseButton);
    settingsBtn->setVisible(showSettingsButton);
    helpBtn->setVisible(showHelpButton);
    infoBtn->setVisible(showInfo);
    downloadsBtn->setVisible(showDownloads);
    externalLinkBtn->setVisible(showExternalLink);
    libraryBtn->setVisible(showLibraryButton);
    bookshelfSettingsBtn->setVisible(showBookshelfSettings);
    reloadBtn->setVisible(showReloadButton);
    searchGroup->setVisible(showSearch);
    spinner->setVisible(showSpinner);
    shadow->setEnabled(!hideShadow);
}

void AppBar::clearSearch() {
    if (showSearch && searchGroup->isVisibleTo(this)) searchField->setText(QString());
}

void AppBar::navigate() {
    EventDispatcher* own = EventDispatcher::find(this);
    if (own && own->hasEventListener(NAVBUTTON_CLICKED)) {
        Event e(NAVBUTTON_CLICKED, true);
        dispatchEvent(this, e);
        return;
    }
    Event e(C::POP_VIEW, true);
    dispatchEvent(this, e);
}

void AppBar::openCalloutFor(QWidget* button, const std::function<Callout*()>& make, bool fixedWidth) {
    if (!make) {
        Log::info(TAG, QStringLiteral("no callout for this button"));
        return;
    }
    Callout* callout = make();
    if (!callout) return;
    if (fixedWidth) callout->setFixedWidth(Density::px(250));
    else callout->setMaxWidth(int(width() * 0.95));
    m_callout = callout;
    callout->closed.add(
        [this](bool, const QVariant&) {
            m_callout = nullptr;
            if (C::isAndroid()) C::scrimWanted().dispatch(false);
        },
        this);
    callout->openAnchored(button, false);
    if (C::isAndroid()) C::scrimWanted().dispatch(true);
}

void AppBar::setupMasthead() {
    if (!middleGroup) return;
    const QString dir = AP::i()->assetsDir;
    const QString low = dir + QStringLiteral("/masthead160.png");
    if (dir.isEmpty() || !QFile::exists(low)) return;
    auto source = std::make_unique<MultiDpiImageSource>();
    source->loadSource(160, low);
    source->loadSource(320, dir + QStringLiteral("/masthead320.png"));
    source->loadSource(640, dir + QStringLiteral("/masthead640.png"));
    m_mastheadSource = source.get();
    m_masthead = new MastheadPicture(std::move(source), middleGroup);
    m_masthead->hide();
    // Once the current layout pass is over, the picture replaces the title.
    QTimer::singleShot(0, this, &AppBar::placeMasthead);
}

void AppBar::placeMasthead() {
    const int cap = AP::i()->isPhone ? 150 : 300;
    // The smaller of the middle group's width and the cap, also when the bar
    // is laid out only later (a bar made before its screen is shown has no
    // width yet): the layout gives the picture the group's width up to the
    // cap and centres it.
    m_masthead->setMinimumWidth(0);
    m_masthead->setMaximumWidth(Density::px(cap));
    m_masthead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    delete m_titleLabel;
    m_titleLabel = nullptr;
    auto* layout = static_cast<QHBoxLayout*>(middleGroup->layout());
    // The middle group holds the picture alone (the search group stays
    // hidden behind it unless the screen shows it).
    layout->insertWidget(0, m_masthead, 1, Qt::AlignVCenter);
    m_masthead->show();
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // background, or kolwenBackground in the customer look
    p.fillRect(rect(), QColor::fromRgb(m_kolwen ? KOLWEN_BACKGROUND_COLOR : m_backgroundColor));
}
