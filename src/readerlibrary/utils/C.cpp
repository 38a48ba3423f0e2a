/*
 * Implements the static helpers over the platform services and keeps little state of its own: the
 * alert presenter, the self-update function, the application window, the loading dialog's id and
 * the rating hook. Alerts go to native dialogs or to the presenter and end in the log when neither
 * is there, so the shell has to install its parts before they are wanted. Popups are not
 * registered anywhere; they are found by a property on the window's child widgets. Quitting and
 * the scrim are announced through signals, so that listeners can veto the one and draw the other.
 * The text, number, colour and file helpers store nothing here.
 */
#include "readerlibrary/utils/C.h"

#include "platform/device/LocalNotifications.h"
#include "platform/core/Log.h"
#include "platform/device/NativeDialogs.h"
#include "platform/device/RatingPrompt.h"
#include "platform/core/Runtime.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>
#include <QWidget>
#include <cmath>

#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString kTag = QStringLiteral("C");

QString localized(const QString& key) { return RM::s(key); }
QString presentationAppName() { return AP::i()->presentationAppName; }
QString updateUrl() { return AP::i()->updateURL; }

// The slots are function-local statics, so each is built on first use and can be set from other
// static initialisers, whatever their order.
std::unique_ptr<AlertPresenter>& presenterSlot() {
    static std::unique_ptr<AlertPresenter> p;
    return p;
}
std::function<void(const QString&)>& selfUpdateSlot() {
    static std::function<void(const QString&)> f;
    return f;
}
// QPointer becomes null by itself when the window is destroyed; applicationWindow() then returns
// nullptr and getAllPopups() an empty list.
QPointer<QWidget>& appWindowSlot() {
    static QPointer<QWidget> w;
    return w;
}
int g_loadingDialog = 0;  // id of the kept native loading dialog, 0 for none
bool g_rateHooked = false;
int g_rateHookId = 0;

// Shown where no presenter is installed (no UI, e.g. a tool run): logged.
QObject* presentAlert(const QString& message, const QString& title, bool modal, std::function<void()> onClose) {
    if (auto* p = presenterSlot().get()) return p->showAlert(message, title, modal, std::move(onClose));
    // onClose is dropped on this path and never runs, so a caller must not depend on it where no
    // presenter is installed.
    Log::info(kTag, QStringLiteral("alert: %1 - %2").arg(title, message));
    return nullptr;
}

// The search starts at index 1, so a bare ".jpg" does not count as a name with an extension. A
// match need not be at the end: "a.jpg?x=1" is accepted too. Case is ignored because the name is
// lowered; the extensions passed in must be lower case already.
bool hasExtensionAfterFirst(const QString& name, const QStringList& extensions) {
    if (name.isEmpty()) return false;
    const QString lower = name.toLower();
    for (const QString& ext : extensions)
        if (lower.indexOf(ext, 1) > 0) return true;
    return false;
}

void setFlag(QObject* o, bool v) {
    o->setProperty("visible", v);
    // indexOfProperty() finds declared properties only. Without this test setProperty() would add
    // a dynamic "includeInLayout" to objects that have none.
    if (o->metaObject()->indexOfProperty("includeInLayout") >= 0) o->setProperty("includeInLayout", v);
}
}  // namespace

// ---- ColorTransform ---------------------------------------------------------

bool ColorTransform::isIdentity() const { return *this == ColorTransform{}; }

// The fraction is cut off, not rounded, after clamping: 201 * 0.5 + 10 = 110.5 gives 110.
static int channel(int c, double mul, double off) {
    const double v = c * mul + off;
    return v < 0 ? 0 : v > 255 ? 255 : int(v);
}

QColor ColorTransform::apply(const QColor& c) const {
    return QColor(channel(c.red(), redMultiplier, redOffset), channel(c.green(), greenMultiplier, greenOffset),
                  channel(c.blue(), blueMultiplier, blueOffset), channel(c.alpha(), alphaMultiplier, alphaOffset));
}

QImage ColorTransform::apply(const QImage& image) const {
    // The identity returns the image as it is, in its own format and without touching a pixel.
    if (isIdentity()) return image;
    // ARGB32 is not premultiplied, so colour and alpha can be changed independently, and each
    // pixel can be read as one QRgb. The work is done on a separate image: scanLine() detaches
    // shared data, which leaves the caller's image unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(channel(qRed(p), redMultiplier, redOffset), channel(qGreen(p), greenMultiplier, greenOffset),
                            channel(qBlue(p), blueMultiplier, blueOffset), channel(qAlpha(p), alphaMultiplier, alphaOffset));
        }
    }
    return out;
}

// ---- platform ---------------------------------------------------------------

bool C::isAndroid() { return Runtime::isAndroid(); }
bool C::isMac() { return Runtime::isMac(); }
bool C::isWindows() { return Runtime::isWindows(); }
bool C::isDesktop() { return Runtime::isDesktop(); }

// A DPI class of 320 gives 2.0; the divisor is a double, so 240 gives 1.5 and not 1.
double C::APP_SCALE() { return Runtime::dpiClass() / 160.0; }

const QRegularExpression& C::UID_REGEXP() {
    static const QRegularExpression re(QStringLiteral(
        "[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}"));
    return re;
}

// Index 0 is the "all" entry, so a month number from 1 to 12 indexes the list directly. The texts
// are looked up again on every call.
QStringList C::months() {
    static const char* keys[] = {"general.All", "general.Jan", "general.Feb", "general.Mar", "general.Apr",
                                 "general.May", "general.Jun", "general.Jul", "general.Aug", "general.Sep",
                                 "general.Oct", "general.Nov", "general.Dec"};
    QStringList out;
    for (const char* k : keys) out << localized(QString::fromLatin1(k));
    return out;
}

// ---- alerts and dialogs -------------------------------------------------------

void C::setAlertPresenter(std::unique_ptr<AlertPresenter> presenter) { presenterSlot() = std::move(presenter); }
AlertPresenter* C::alertPresenter() { return presenterSlot().get(); }

QObject* C::showAlert(const QString& message, const QString& title) { return presentAlert(message, title, true, {}); }

void C::appKillAlert(const QString& message, const QString& title, std::function<void()> onClose) {
    presentAlert(message, title, true, std::move(onClose));
}

// Prefers the device's own dialog, whose close is only logged. Otherwise the presenter shows a
// non-modal alert, so neither way hands a result back to the caller.
static void nativeOrOwnAlert(const QString& messageKey, const QString& titleKey) {
    const QString message = localized(messageKey);
    const QString title = localized(titleKey);
    NativeDialogs* dialogs = NativeDialogs::instance();
    if (dialogs->isSupported()) {
        dialogs->showAlert(title, message, {localized(QStringLiteral("button.confirm"))}, [](int button) {
            Log::info(kTag, QStringLiteral("native alert closed: %1").arg(button));
        });
        return;
    }
    presentAlert(message, title, false, {});
}

void C::outOfSpaceAlert() {
    nativeOrOwnAlert(QStringLiteral("store.download.error.outofspace"), QStringLiteral("store.download.error.title"));
}

void C::pubDownloadingAlert() {
    nativeOrOwnAlert(QStringLiteral("store.alreadyDownloading.message"), QStringLiteral("store.alreadyDownloading.title"));
}

void C::showLoading() {
    NativeDialogs* dialogs = NativeDialogs::instance();
    // Only one dialog is kept. A second call while it is open does nothing, so calls do not nest
    // and a single hideLoading() ends them all.
    if (!dialogs->isSupported() || g_loadingDialog != 0) return;
    g_loadingDialog = dialogs->showProgress(localized(QStringLiteral("news.loading")));
    if (g_loadingDialog == 0) g_loadingDialog = -1;  // shown, though the service gave no id
}

void C::hideLoading() {
    if (g_loadingDialog == 0) return;
    NativeDialogs::instance()->hideProgress(g_loadingDialog);
    g_loadingDialog = 0;
}

void C::showNotification(const QString& body, const QString& title, const QString& alert) {
    LocalNotifications* service = LocalNotifications::instance();
    if (service->authorisationStatus() != LocalNotifications::Authorisation::Authorised) return;
    LocalNotification n;
    n.body = body;
    // Only a null title falls back to the body; an empty but non-null one is kept. The title must
    // be settled before the alert, which falls back to it: with the body "Done" alone, all three
    // texts are "Done".
    n.title = title.isNull() ? body : title;
    n.alert = alert.isNull() ? n.title : alert;
    const QJsonObject payload{{"message", n.body}, {"title", n.title}, {"alert", n.alert}};
    n.payload = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    service->notify(n);
}

// ---- popups -------------------------------------------------------------------

void C::setApplicationWindow(QWidget* window) { appWindowSlot() = window; }
QWidget* C::applicationWindow() { return appWindowSlot(); }

QList<QWidget*> C::getAllPopups(QWidget* owner, bool visibleOnly) {
    // Any widget inside a window may be passed as owner, since its top-level window is searched.
    // Only direct children are looked at, so a popup nested deeper is not found.
    QWidget* host = owner ? owner->window() : applicationWindow();
    QList<QWidget*> out;
    if (!host) return out;
    for (QObject* child : host->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || !w->property("isPopUp").toBool()) continue;
        if (visibleOnly && !w->isVisible()) continue;
        out << w;
    }
    return out;
}

bool C::hasVisiblePopups(QWidget* owner) {
    for (QWidget* w : getAllPopups(owner, true))
        if (!w->property("isCallout").toBool()) return true;
    return false;
}

QList<QWidget*> C::closeAllPopups(QWidget* owner) {
    // The list is taken before anything closes, because closing can change the window's children
    // during the walk.
    const QList<QWidget*> popups = getAllPopups(owner);
    for (QWidget* w : popups) {
        // Cleared first, so that code run by the close no longer finds this widget through
        // getAllPopups().
        w->setProperty("isPopUp", false);
        w->close();
        // A widget may refuse close() in its close event; hide() takes it off the screen all the
        // same. With Qt::WA_DeleteOnClose the deletion is deferred to the event loop, so the
        // pointer is still valid here, but callers must not keep it beyond that.
        w->hide();
    }
    // Sent even when no popup was open, so a scrim left behind is cleared as well.
    if (isAndroid()) scrimWanted().dispatch(false);
    return popups;
}

void C::show(QObject* target) {
    if (target) setFlag(target, true);
}
void C::hide(QObject* target) {
    if (target) setFlag(target, false);
}
void C::show(const QList<QObject*>& targets) {
    for (QObject* o : targets) {
        if (!o) return;
        setFlag(o, true);
    }
}
void C::hide(const QList<QObject*>& targets) {
    for (QObject* o : targets) {
        if (!o) return;
        setFlag(o, false);
    }
}

// ---- texts, numbers, dates ----------------------------------------------------

QString C::dateToString(const QDateTime& date, const QString& format) {
    // Both formats state the time in UTC, whatever zone the date came in. 5 March 2024,
    // 07:08:09.045 UTC becomes "2024-03-05 07:08:09" for MYSQL and "20240305T07:08:09.045Z" for
    // ISO8601; another format name gives a null string.
    const QDateTime u = date.toUTC();
    const QDate d = u.date();
    const QTime t = u.time();
    auto two = [](int v) { return zeroPad(v, 2); };
    const QString time = two(t.hour()) + ':' + two(t.minute()) + ':' + two(t.second());
    if (format == QLatin1String("MYSQL"))
        return QString::number(d.year()) + '-' + two(d.month()) + '-' + two(d.day()) + ' ' + time;
    if (format == QLatin1String("ISO8601"))
        return QString::number(d.year()) + two(d.month()) + two(d.day()) + 'T' + time + '.' + zeroPad(t.msec(), 3) + 'Z';
    return {};
}

// Pads but never cuts: 7 at width 2 gives "07", 123 at width 2 stays "123".
QString C::zeroPad(qint64 value, int width) {
    QString s = QString::number(value);
    while (s.size() < width) s.prepend('0');
    return s;
}

QString C::secondsToString(double seconds, bool withMinutes) {
    // Negative input counts as zero and fractions are dropped. 125.9 gives "2:05", or ":05"
    // without minutes; there is no hour part, so 3725 gives "62:05".
    const qint64 whole = qint64(std::floor(seconds < 0 ? 0 : seconds));
    const QString rest = ':' + zeroPad(whole % 60, 2);
    return withMinutes ? QString::number(whole / 60) + rest : rest;
}

bool C::hasArabicText(const QString& text) {
    for (QChar ch : text)
        if (ch.unicode() >= 0x0600 && ch.unicode() <= 0x06FF) return true;
    return false;
}

bool C::isImage(const QString& name) {
    return hasExtensionAfterFirst(name, {".jpg", ".png", ".jpeg", ".gif"});
}

bool C::isVideo(const QString& name) {
    return hasExtensionAfterFirst(name, {".flv", ".f4v", ".mov", ".mp4", ".m4v", ".mp4v"});
}

QString C::stripControlCharacters(const QString& text) {
    // Only the tail is trimmed: control characters inside the text stay, and a trailing blank
    // (code 32) stops the loop.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() < 32) --end;
    return text.left(end);
}

bool C::isNumeric(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    bool ok = false;
    // The value is tested through its text, so the string " 12.5 " passes while a boolean, which
    // reads "true" or "false", does not. "nan" parses successfully, hence the extra test below.
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && !std::isnan(d);
}

QString C::replaceEscapedNewlines(const QString& text) {
    QString out = text;
    // Replaces the two characters backslash and "n" with one real line break. It works on a copy,
    // since replace() changes the string in place.
    return out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

double C::trimNumber(double value, int decimals) {
    if (decimals < 0) return value;
    const double f = std::pow(10.0, decimals);
    // Halves go up, towards positive infinity: with one decimal 1.25 gives 1.3, and -1.25 gives
    // -1.2.
    return std::floor(value * f + 0.5) / f;
}

// The upper bound of bounded() is exclusive, so the results run from 1 to 10.
int C::randomSingleDigit() { return int(QRandomGenerator::global()->bounded(1, 11)); }

// Needs a blank after the date: without one the current date and time are returned. What follows
// the blank is ignored, so "2024-03-05 17:30:00" gives local midnight of that day; a date part
// that cannot be parsed gives an invalid QDateTime.
QDateTime C::getDate(const QString& text) {
    const int blank = int(text.indexOf(' '));
    if (blank < 0) return QDateTime::currentDateTime();
    const QDate d = QDate::fromString(text.left(blank), QStringLiteral("yyyy-MM-dd"));
    return QDateTime(d, QTime(0, 0));
}

// ---- colours ------------------------------------------------------------------

quint32 C::getColorFromObject(const QJsonObject& o) {
    auto byte = [&](const char* name) {
        // Components are fractions from 0 to 1, and a missing one counts as 0. They are clamped
        // here because combineRGB() would wrap them instead; 0.5 gives 127.
        const double v = o.value(QLatin1String(name)).toDouble() * 255;
        return int(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return combineRGB(byte("red"), byte("green"), byte("blue"));
}

quint32 C::combineRGB(int red, int green, int blue) {
    // Each component is masked, not clamped, so that it cannot spill into its neighbour: 256
    // becomes 0.
    return (quint32(red & 0xFF) << 16) | (quint32(green & 0xFF) << 8) | quint32(blue & 0xFF);
}

// Offsets are chosen so that white turns into the colour while black stays black through clamping.
// For 0x00509F they are -255, -175 and -96, which takes white to 0, 80, 159. Alpha is left alone.
ColorTransform C::getColorTransfromFromWhite(quint32 color) {
    ColorTransform t;
    t.redOffset = -(255 - extractRed(color));
    t.greenOffset = -(255 - extractGreen(color));
    t.blueOffset = -(255 - extractBlue(color));
    return t;
}

// ---- files --------------------------------------------------------------------

QString C::getFileUrlFromNativePath(const QString& path) {
    // Blanks, "#", "?", "%" and non-ASCII characters are percent-encoded, so
    // that the URL names the file and not a fragment or a query of it.
    auto encode = [](const QString& p) {
        // The listed characters stay literal; "/" and ":" must, or separators and drive letters
        // would be lost. The result is pure ASCII, so fromLatin1 is enough.
        return QString::fromLatin1(QUrl::toPercentEncoding(p, "/:!$&'()*+,;=@~"));
    };
    if (isAndroid() || isMac()) return QStringLiteral("file://") + encode(path);
    QString p = path;
    p.replace('\\', '/');
    // An absolute Unix path brings its own slash: "file://" + "/home/..." has
    // the three slashes of a file URL, not four.
    if (p.startsWith('/')) return QStringLiteral("file://") + encode(p);
    return QStringLiteral("file:///") + encode(p);
}

// Without a slash lastIndexOf() gives -1 and the whole text is returned; a path ending in a slash
// gives an empty name. Backslashes do not separate.
QString C::fileNameOnly(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// ---- application --------------------------------------------------------------

Signal<ExitNotice&>& C::exiting() {
    static Signal<ExitNotice&> s;
    return s;
}

Signal<bool>& C::scrimWanted() {
    static Signal<bool> s;
    return s;
}

void C::applicationExit() {
    ExitNotice notice;
    // The notice lives on this stack frame and is read right after the dispatch, so a listener has
    // to decide during the call and must not keep the reference.
    exiting().dispatch(notice);
    if (notice.cancelled) return;
    // Queued, so that it also works before the event loop has started.
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void C::setSelfUpdate(std::function<void(const QString&)> start) { selfUpdateSlot() = std::move(start); }

void C::checkUpdate() {
    const QString url = updateUrl();
    if (!selfUpdateSlot()) {
        Log::info(kTag, QStringLiteral("no self-update component on this platform"));
        return;
    }
    // A failing updater must not take the application down; only exceptions derived from
    // std::exception are caught.
    try {
        selfUpdateSlot()(url);
    } catch (const std::exception& e) {
        Log::warn(kTag, QStringLiteral("update error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void C::initRateBox() {
    const QString name = presentationAppName();
    auto fill = [&](const char* key) {
        QString text = localized(QString::fromLatin1(key));
        // Only the first "%@" is replaced by the application's name; a text without it stays as it
        // is.
        const int at = int(text.indexOf(QStringLiteral("%@")));
        if (at >= 0) text.replace(at, 2, name);
        return text;
    };
    RatingPromptSetup setup;
    setup.appId = QString();
    setup.title = fill("appirater.title");
    setup.message = fill("appirater.message");
    setup.rateButton = fill("appirater.rateButton");
    setup.remindButton = fill("appirater.remindMeButton");
    setup.noThanksButton = fill("appirater.noThanksButton");
    setup.n1 = 10;
    setup.n2 = 0;
    setup.n3 = 7;
    RatingPrompt::instance()->create(setup);  // a failure to make it is ignored
    // The prompt is set up again on each call, but the activation listener is added once; a second
    // one would count every activation twice.
    if (!g_rateHooked) {
        g_rateHooked = true;
        g_rateHookId = Runtime::activate().add([] { RatingPrompt::instance()->incrementLaunch(); });
    }
}

void C::dumpProfilingInfo() {
    // This file exists on Linux and Android; elsewhere the open fails and both figures are logged
    // as "?".
    QFile f(QStringLiteral("/proc/self/status"));
    QString rss = QStringLiteral("?"), size = QStringLiteral("?");
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            // 6 and 7 are the lengths of the labels, so what remains is the figure with its unit.
            if (line.startsWith("VmRSS:")) rss = QString::fromLatin1(line.mid(6).trimmed());
            if (line.startsWith("VmSize:")) size = QString::fromLatin1(line.mid(7).trimmed());
        }
    }
    // Profiling figures, not news: on the debug level.
    Log::debug(kTag, QStringLiteral("memory: resident %1, virtual %2").arg(rss, size));
}

void C::resetForTests() {
    presenterSlot().reset();
    selfUpdateSlot() = {};
    appWindowSlot() = nullptr;
    // Only the id is forgotten; an open dialog is not hidden.
    g_loadingDialog = 0;
    // Removed while its id is still known, so that a later initRateBox() leaves exactly one
    // listener. Listeners of exiting() and scrimWanted() stay connected.
    if (g_rateHooked) Runtime::activate().remove(g_rateHookId);
    g_rateHooked = false;
}
