/*
 * Builds a settings panel of switches, text buttons, a zone line and a build label, and links them
 * to the application state in AP, a local store and the display quality. The constructor creates
 * the complete set of controls, gives them their values, hides what does not apply, and only then
 * connects the signals. The switch handlers write to the store and to the running state; the
 * button handlers hand over to the catalogue, the login, the system settings or a popup. Whatever
 * alters the panel's height has to end in relayout(), which measures the content and then sizes or
 * places the callout.
 */
#include "readerlibrary/pubstore/callouts/SettingsCallout.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/ui/Density.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/ToggleSwitch.h"
#include "readerlibrary/appSettings/AppSettings.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/about/AboutPopup.h"
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopup.h"
#include "readerlibrary/zones/FolarioZone.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/skins/FolarioCalloutSkin.h"
#include "readerlibrary/skins/FolarioToggleSwitchSkin.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("SettingsCallout");

QWidget* makeGroup(QWidget* parent, bool vertical) {
    auto* g = new QWidget(parent);
    // The two layouts are different pointer types, so one is cast to their common base for the
    // conditional to compile. The spacing is a default that callers may replace.
    QBoxLayout* l = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(g)) : new QHBoxLayout(g);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Density::px(8));
    return g;
}

QLabel* makeText(QWidget* parent, const QString& text, int pixelSize = 16) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(Density::px(pixelSize));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get()));
    l->setPalette(p);
    l->setWordWrap(true);
    return l;
}

// A caption with its switch at the right end of the row.
ToggleSwitch* addSwitchRow(QWidget* group, const QString& caption, const QString& name) {
    // The row is named after its switch, so the switch "ts" sits in "tsRow".
    auto* row = makeGroup(group, false);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* label = makeText(row, caption);
    auto* sw = new ToggleSwitch(row);
    sw->setObjectName(name);
    sw->setSkin(std::make_unique<FolarioToggleSwitchSkin>());
    sw->setFixedSize(Density::px(56), Density::px(28));
    sw->setAccessibleName(caption);
    // The stretch of 1 gives the label the spare width and pushes the switch to the right edge.
    // The cast holds because makeGroup() was asked for a horizontal row.
    static_cast<QHBoxLayout*>(row->layout())->addWidget(label, 1);
    row->layout()->addWidget(sw);
    group->layout()->addWidget(row);
    return sw;
}

// A flat text button: its caption in upper case in the material button
// colour, sized by its caption at once.
SimpleButton* addButton(QWidget* group, const QString& caption, const QString& name) {
    auto* b = new SimpleButton(group);
    b->setObjectName(name);
    b->setText(caption.toUpper());
    b->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = b->font();
    f.setPixelSize(Density::px(MaterialButton::FONT_SIZE));
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(Colors::MATERIAL_BUTTON_COLOR));
    b->setPalette(p);
    b->setMinimumHeight(Density::px(MaterialButton::BUTTON_HEIGHT));
    // Takes the caption as it was passed in, not the upper-case form that is shown.
    b->setAccessibleName(caption);
    group->layout()->addWidget(b);
    // Left alignment keeps the button as wide as its caption instead of stretching it across the
    // group. The cast requires a group made as vertical.
    static_cast<QVBoxLayout*>(group->layout())->setAlignment(b, Qt::AlignLeft);
    return b;
}

// visible and taking room, or neither
void setShown(QWidget* w, bool shown) {
    if (shown)
        C::show(w);
    else
        C::hide(w);
}
}  // namespace

// An id that already has the prefix comes back unchanged, so applying this twice does no harm.
QString SettingsCallout::androidPackageName(const QString& appId) {
    return appId.startsWith(ANDROID_PACKAGE_PREFIX) ? appId : ANDROID_PACKAGE_PREFIX + appId;
}

// Creates the controls on every platform and hides those that do not apply, so the handlers never
// meet a missing widget. Values are set before the signals are connected, and visibility is
// settled before the final layout.
SettingsCallout::SettingsCallout(QWidget* parent) : Callout(parent) {
    setObjectName(QStringLiteral("settingsCallout"));
    // Escape closes it as a press outside does, before it can reach the view beneath.
    setClosesOnBackKey(true);
    FolarioCalloutSkin::apply(this);
    AP* ap = AP::i();
    so = LocalStore::named(AP::RZSTORE);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int inset = Density::px(FolarioCalloutSkin::BORDER_THICKNESS + 10);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(Density::px(12));
    // The content cannot become smaller than its visible groups need, and a hidden group takes no
    // room.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    switches = makeGroup(content, true);
    switches->setObjectName(QStringLiteral("switches"));
    ts = addSwitchRow(switches, RM::s(QStringLiteral("settings.autoOpen")), QStringLiteral("ts"));
    AutoDownloadSwitch = addSwitchRow(switches, RM::s(QStringLiteral("settings.autoDownload")),
                                      QStringLiteral("AutoDownloadSwitch"));
    column->addWidget(switches);

    pubPerformaceGroup = makeGroup(content, true);
    pubPerformaceGroup->setObjectName(QStringLiteral("pubPerformaceGroup"));
    performaceSwitch = addSwitchRow(pubPerformaceGroup, RM::s(QStringLiteral("settings.performance")),
                                    QStringLiteral("performaceSwitch"));
    column->addWidget(pubPerformaceGroup);

    buttons = makeGroup(content, true);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->layout()->setSpacing(0);
    storeRefreshBtn =
        addButton(buttons, RM::s(QStringLiteral("settings.refresh")), QStringLiteral("storeRefreshBtn"));
    logoutBtn = addButton(buttons, RM::s(QStringLiteral("settings.switchUser")), QStringLiteral("logoutBtn"));
    checkUpdateBtn =
        addButton(buttons, RM::s(QStringLiteral("settings.checkUpdate")), QStringLiteral("checkUpdateBtn"));
    showAppSettings =
        addButton(buttons, RM::s(QStringLiteral("settings.appSettings")), QStringLiteral("showAppSettings"));
    aboutBtn = addButton(buttons, RM::s(QStringLiteral("settings.about")), QStringLiteral("aboutBtn"));
    diagnosticsBtn =
        addButton(buttons, RM::s(QStringLiteral("settings.diagnostics")), QStringLiteral("diagnosticsBtn"));
    column->addWidget(buttons);

    mzGroup = makeGroup(content, true);
    mzGroup->setObjectName(QStringLiteral("mzGroup"));
    mzGroup->layout()->addWidget(makeText(mzGroup, RM::s(QStringLiteral("settings.zone")), 14));
    // Stays empty unless zones are in use, in which case the text is filled in further down.
    mzStatus = makeText(mzGroup, QString());
    mzStatus->setObjectName(QStringLiteral("mzStatus"));
    mzGroup->layout()->addWidget(mzStatus);
    column->addWidget(mzGroup);

    buildinfo = makeGroup(content, false);
    buildinfo->setObjectName(QStringLiteral("buildinfo"));
    buildLabel = new SimpleButton(buildinfo);
    buildLabel->setObjectName(QStringLiteral("buildLabel"));
    QFont bf = buildLabel->font();
    bf.setPixelSize(Density::px(14));
    buildLabel->setFont(bf);
    buildinfo->layout()->addWidget(buildLabel);
    // At least the minimum width: the build row always shows and holds the room.
    buildinfo->setMinimumWidth(Density::px(MIN_WIDTH) - 2 * inset);
    column->addWidget(buildinfo);
    setContent(content);

    // 1. Developer mode colours the build label, now and on every change.
    ap->inDevModeChanged.add(
        [this] {
            setBuildLabelColor(AP::i()->inDevMode() ? DEV_MODE_LABEL_COLOR : Colors::MAIN_TEXT_COLOR.get());
        },
        this);
    setBuildLabelColor(ap->inDevMode() ? DEV_MODE_LABEL_COLOR : Colors::MAIN_TEXT_COLOR.get());

    // 2. The automatic-opening and -download switches exist on the desktop only.
    if (C::isAndroid()) {
        setShown(switches, false);
    } else {
        // The two switches read different sources: this one the stored value, the next one the
        // running state in AP.
        ts->setChecked(so->value(AP::KEY_AUTO_OPEN_PUB).toBool());
        AutoDownloadSwitch->setChecked(ap->autoDownload);
    }
    // 3. Performance mode is low rendering quality.
    performaceSwitch->setChecked(renderingQuality() == QStringLiteral("LOW"));

    // 4. The build: version and library build, without a separator.
    buildLabel->setText(ap->appVersion + ap->coreBuildNumber.get());

    // 5. The zone row only while zones are in use; not updated while open.
    setShown(mzGroup, false);
    if (ap->isUsingFolarioZone) {
        setShown(mzGroup, true);
        // No manager, no current zone and a zone without a name all lead to the same "nowhere
        // special" text.
        FolarioZoneManager* zones = FolarioZoneManager::existing();
        const auto zone = zones ? zones->currentZone() : nullptr;
        mzStatus->setText(zone && !zone->name.isEmpty()
                              ? zone->name
                              : RM::s(QStringLiteral("geofencing.status.nowhereSpecial")));
    }

    // Which buttons this platform has: the update check serves the desktop's
    // self-update, the application settings the Android system settings.
    setShown(checkUpdateBtn, C::isDesktop());
    setShown(showAppSettings, C::isAndroid() && ap->isShowingApplicationSettings.get());
    setShown(diagnosticsBtn, ap->inDevMode());

    // Connected after the switches have their values, because toggled also fires for setChecked();
    // connected earlier, merely making the callout would write the settings back.
    connect(ts, &QAbstractButton::toggled, this, &SettingsCallout::onAutoOpenChanged);
    connect(AutoDownloadSwitch, &QAbstractButton::toggled, this, &SettingsCallout::onAutoDownloadChanged);
    connect(performaceSwitch, &QAbstractButton::toggled, this, &SettingsCallout::onPerformanceChanged);
    connect(storeRefreshBtn, &SimpleButton::clicked, this, &SettingsCallout::refreshStore);
    connect(logoutBtn, &SimpleButton::clicked, this, &SettingsCallout::showUserLogin);
    connect(checkUpdateBtn, &SimpleButton::clicked, this, [] { C::checkUpdate(); });
    connect(showAppSettings, &SimpleButton::clicked, this, &SettingsCallout::openAppSettings);
    connect(aboutBtn, &SimpleButton::clicked, this, &SettingsCallout::openAbout);
    connect(diagnosticsBtn, &SimpleButton::clicked, this, [] { DiagnosticsPopup::openShared(); });
    connect(buildLabel, &SimpleButton::clicked, this, &SettingsCallout::onBuildLabelTapped);
    // Comes last, since hidden groups and filled-in texts both change the size.
    relayout();
}

SettingsCallout::~SettingsCallout() = default;

// The first source that answers wins: the running application, then the choice kept in m_quality,
// then the store, and finally "LOW". Without an application and with "high" in the store the
// result is "HIGH", so the performance switch is off; with nothing stored it is on. Upper case
// matters because the constructor compares with "LOW".
QString SettingsCallout::renderingQuality() const {
    if (auto* app = TabbedViewNavigatorApplication::instance()) return app->stageQuality().toUpper();
    if (!m_quality.isEmpty()) return m_quality;
    const QString stored = so ? so->value(AP::KEY_SAVED_QUALITY).toString().toUpper() : QString();
    return stored.isEmpty() ? QStringLiteral("LOW") : stored;
}

// Changes only the text colour in the palette and keeps the plain number in m_buildLabelColor.
void SettingsCallout::setBuildLabelColor(quint32 rgb) {
    m_buildLabelColor = rgb;
    QPalette p = buildLabel->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(rgb));
    buildLabel->setPalette(p);
}

// The choice goes to the store and to AP, so the running application has it without reading the
// store again; flush() then asks for it to be written out at once.
void SettingsCallout::onAutoOpenChanged(bool on) {
    so->setValue(AP::KEY_AUTO_OPEN_PUB, on);
    AP::i()->autoOpenPub = on;
    so->flush();
}

// AP has to be updated too, because the constructor takes this switch's position from there and
// the next callout would otherwise show the old one.
void SettingsCallout::onAutoDownloadChanged(bool on) {
    so->setValue(AP::KEY_AUTO_DOWNLOAD, on);
    AP::i()->autoDownload = on;
    so->flush();
}

// The switch works in reverse to the quality: on means "LOW", off means "HIGH". Without an
// application m_quality must be set before the store is written, or renderingQuality() would
// return the former stored value and save that again.
void SettingsCallout::onPerformanceChanged(bool on) {
    const QString quality = on ? QStringLiteral("LOW") : QStringLiteral("HIGH");
    if (auto* app = TabbedViewNavigatorApplication::instance())
        app->setStageQuality(quality);
    else
        m_quality = quality;
    // The quality as the display now reports it; it reaches the disk with
    // the store's next flush.
    so->setValue(AP::KEY_SAVED_QUALITY, renderingQuality());
}

// Counts taps and switches developer mode at the threshold. With a threshold of 7, say, six taps
// do nothing visible, the seventh switches the mode and the count starts again, so seven more
// switch it back. The count belongs to this callout, so a new one begins at 0.
void SettingsCallout::onBuildLabelTapped() {
    ++m_clickCounter;
    if (m_clickCounter < DEV_MODE_CLICK_THRESHOLD) return;
    m_clickCounter = 0;
    AP* ap = AP::i();
    ap->setInDevMode(!ap->inDevMode());
    // The label's colour follows through the inDevModeChanged listener, but the button has to be
    // shown or hidden here, and its row changes the height.
    setShown(diagnosticsBtn, ap->inDevMode());
    relayout();
}

void SettingsCallout::refreshStore() {
    // The whole catalogue again (ignored while a load runs).
    Pubstore::i()->loadPublist(false);
    close();
}

// Only sends the request; a listener for the event has to show the login. This method does not
// close the callout itself.
void SettingsCallout::showUserLogin() {
    // On the application; without one it bubbles there from the callout.
    QObject* target = TabbedViewNavigatorApplication::instance();
    if (!target) target = this;
    Event e(C::SHOW_USER_LOGIN, true);
    dispatchEvent(target, e);
}

void SettingsCallout::openAppSettings() {
    // Android knows an application by its package name, so the plain id is given the prefix first.
    AppSettings::open(androidPackageName(AP::i()->appID));
    close();
}

void SettingsCallout::openAbout() {
    // The callout goes first, so that it is not left open around the popup, which is opened
    // without it as a parent.
    close();
    auto* about = new AboutPopup;
    about->open(nullptr, true);
    if (C::isAndroid()) C::scrimWanted().dispatch(true);
    // Each scrim request needs its counterpart, or the scrim would stay wanted after the popup has
    // gone. The handler captures nothing from the callout and can therefore run after the callout
    // is destroyed.
    about->closed.add([](bool, const QVariant&) {
        if (C::isAndroid()) C::scrimWanted().dispatch(false);
    });
}

// Works from the inside out: the layout drops its cached sizes and is computed again, the content
// takes the result, and the callout follows. An open callout is placed anew; one not yet open has
// no place to correct and only takes its size.
void SettingsCallout::relayout() {
    if (!content()) return;
    // The buttons take their captions' size only at their commit.
    if (QLayout* l = content()->layout()) {
        l->invalidate();
        l->activate();
    }
    content()->adjustSize();
    if (isOpen())
        updatePosition();
    else
        adjustSize();
}

void SettingsCallout::opened() {
    Callout::opened();
    // Placed again against its button once it is on the stage.
    QTimer::singleShot(0, this, [this] {
        // The callout may have been closed within that one turn, and then there is nothing to
        // place.
        if (isOpen()) relayout();
    });
}
