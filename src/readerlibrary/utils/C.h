#pragma once
// Static helpers every part of the reader uses: platform tests, the standard
// alert, the loading dialog, local notifications, popup bookkeeping, date and
// number texts, colour packing and tinting, text tests, file URLs,
// application exit, the update check, the rating prompt and shared names.
#include "platform/core/Signal.h"
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;

// A colour transform as icon skins use it: each channel c becomes
// c * multiplier + offset, clamped to 0..255.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
    bool isIdentity() const;
    QColor apply(const QColor& c) const;
    QImage apply(const QImage& image) const;
    bool operator==(const ColorTransform&) const = default;
};

// How C shows its alerts. The shell installs one that opens a SimpleConfirm;
// tests install RecordingAlertPresenter. Returns the popup (or nullptr).
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // modal false: a non-modal, centred alert. onClose runs when it closes.
    virtual QObject* showAlert(const QString& message, const QString& title, bool modal,
                               std::function<void()> onClose) = 0;
};

class RecordingAlertPresenter : public AlertPresenter {
public:
    struct Alert {
        QString message;
        QString title;
        bool modal;
        std::function<void()> onClose;
    };
    QObject* showAlert(const QString& message, const QString& title, bool modal,
                       std::function<void()> onClose) override {
        alerts.append({message, title, modal, std::move(onClose)});
        return nullptr;
    }
    QList<Alert> alerts;
};

// The application's exit notice; a listener may cancel it.
struct ExitNotice {
    bool cancelled = false;
    void preventDefault() { cancelled = true; }
};

class C {
public:
    C() = delete;

    // Platform tests (switched at run time by Runtime::setPlatform).
    static bool isAndroid();
    static bool isMac();
    static bool isWindows();
    static bool isDesktop();

    // The runtime's DPI class divided by the application's DPI of 160.
    static double APP_SCALE();

    // A GUID anywhere in a text (not anchored).
    static const QRegularExpression& UID_REGEXP();

    // The 13 month labels: "general.All", then January to December.
    static QStringList months();

    // Shared request names and values.
    static inline const QString POP_VIEW = QStringLiteral("POP_VIEW");
    static inline const QString SHOW_USER_LOGIN = QStringLiteral("showUserLogin");
    static inline const QString HIDE_NAVBAR = QStringLiteral("HIDE_NAVBAR");
    static inline const QString TOGGLE_NAVBAR = QStringLiteral("TOGGLE_NAVBAR");
    static inline const QString SHOW_SECTION_SIDEBAR = QStringLiteral("SHOW_SECTION_SIDEBAR");
    static inline const QString OUT_OF_SPACE = QStringLiteral("OUT_OF_SPACE");
    static inline const QString ALT_MARKUP_IMAGE_FOLDER = QStringLiteral("altMarkupImages");
    static inline const QString ALT_MARKUP_SS_FILENAME = QStringLiteral("slideshow.png");
    static inline const QString EMAIL = QStringLiteral("E-MAIL");
    static inline const QString SLIDESHOW = QStringLiteral("SLIDE-SHOW");
    static inline const QString HTML = QStringLiteral("HTML-BUNDLE");
    static inline const QString URL = QStringLiteral("URL");
    static inline const QString MEDIA = QStringLiteral("MEDIA");
    static inline const QString GOTO = QStringLiteral("GOTO");
    static inline const QString SNIPPET = QStringLiteral("SNIPPET");
    static inline const QString AUDIO = QStringLiteral("AUDIO");
    static inline const QString SINGLEPAGEVIEW = QStringLiteral("singlepage");
    static inline const QString PAGESPREADVIEW = QStringLiteral("pagespread");
    static inline const QString FITWIDTHVIEW = QStringLiteral("fitwidth");
    static inline const QString TO_FULLSCREEN = QStringLiteral("tofullscreen");
    static inline const QString LEAVE_FULLSCREEN = QStringLiteral("leavefullscreen");
    static inline const QString TO_PAGESPREAD = QStringLiteral("TO_PAGESPREAD");
    static inline const QString TO_SINGLEPAGE = QStringLiteral("TO_SINGLEPAGE");
    static inline const QString TO_FITWIDTH = QStringLiteral("TO_FITWIDTH");
    static inline const QString SHOW_ANNOTATION_MODE_CHANGED = QStringLiteral("SHOW_ANNOTATION_MODE_CHANGED");
    static inline const QString EDIT_ANNOTATION_MODE_CHANGED = QStringLiteral("EDIT_ANNOTATION_MODE_CHANGED");
    static inline const QString PUBSTORE_NO_PUBS = QStringLiteral("PUBSTORE_NO_PUBS");
    static inline const QString PUBSTORE_LOGIN_ERROR = QStringLiteral("PUBSTORE_LOGIN_ERROR");
    static inline const QString PUBSTORE_LOADED = QStringLiteral("PUBSTORE_LOADED");
    static inline const QString PUBSTORE_LOADING = QStringLiteral("PUBSTORE_LOADING");
    static inline const QString PUBSTORE_NOCHANGE = QStringLiteral("PUBSTORE_NOCHANGE");
    static inline const QString PAGELEFT = QStringLiteral("PAGELEFT");
    static inline const QString PAGERIGHT = QStringLiteral("PAGERIGHT");
    static inline const QString PUB_UNAVAILABLE = QStringLiteral("pub_unavailable");
    static inline const QString PUB_DOWNLOAD_BEGIN = QStringLiteral("pub_download_begin");
    static inline const QString PUB_READY_TO_VIEW = QStringLiteral("pub_ready_to_view");
    static inline const QString PUB_PROCESSED = QStringLiteral("pub_processed");
    static inline const QString SHOW_THUMBS = QStringLiteral("show_thumbs");
    static inline const QString SHOW_HELP = QStringLiteral("show_help");
    static inline const QString TOGGLE_MARKUP = QStringLiteral("toggle_markup");
    static inline const QString NAV_BACK = QStringLiteral("nav_back");
    static inline const QString SHOW_TOC = QStringLiteral("show_toc");
    static inline const QString SHOW_FULLSCREEN_VIDEO = QStringLiteral("show_fullscreen_video");
    static inline const QString SHOW_FULLSCREEN_VIDEO_AUTOPLAY = QStringLiteral("show_fullscreen_video_autoplay");
    static inline const QString CLOSE_FULLSCREEN_VIDEO = QStringLiteral("close_fullscreen_video");
    static inline const QString BACK_FROM_GOTO = QStringLiteral("back_from_goto");
    static inline const QString MARKUP_OFF = QStringLiteral("markup_off");
    static inline const QString MARKUP_ON = QStringLiteral("markup_on");
    static inline const QString PREVIOUS_PAGE = QStringLiteral("previous_page");
    static inline const QString NEXT_PAGE = QStringLiteral("next_page");
    static inline const QString PUB_HELP = QStringLiteral("pub_help");
    static inline const QString SWITCH_TO_BOOKSHELF = QStringLiteral("switch_to_bookshelf");
    static inline const QString SWITCH_TO_STORE = QStringLiteral("switch_to_store");
    static inline const QString START_DOWNLOAD = QStringLiteral("start_download");
    static inline const QString PAUSE_DOWNLOAD = QStringLiteral("pause_download");
    static inline const QString DELETE_PUB = QStringLiteral("delete_pub");
    static inline const QString DOWNLOAD_CANCELLED = QStringLiteral("download_cancelled");
    static inline const QString DBL_CLICK_LEFT_PAGE = QStringLiteral("dbl_click_left_page");
    static inline const QString DBL_CLICK_RIGHT_PAGE = QStringLiteral("dbl_click_right_page");
    static inline const QString ROTATE_PAGE = QStringLiteral("rotate_page");
    static inline const QString LAYOUT_CHANGED = QStringLiteral("layout_changed");
    static inline const QString DEMO_POPUP_CONFIRM = QStringLiteral("demo_popup_confirm");
    static inline const QString DEMO_POPUP_CANCEL = QStringLiteral("demo_popup_cancel");
    static inline const QString SHOW_DOWNLOAD_MODAL = QStringLiteral("show_download_modal");
    static inline const QString DOWNLOAD_PUB = QStringLiteral("download_pub");
    static inline const QString THUMB_READY = QStringLiteral("thumb_ready");
    static inline const QString SWF_LOADED = QStringLiteral("swf_loaded");
    static inline const QString THUMB_PAIR_READY = QStringLiteral("thumb_pair_ready");
    static inline const QString SWF_PAIR_LOADED = QStringLiteral("swf_pair_loaded");
    static inline const QString MARKUP_MODE_CHANGED = QStringLiteral("markup_mode_changed");
    static inline const QString mailtoLineBreak = QStringLiteral("%0D%0A");
    static constexpr int ZOOM1X = 1, ZOOM2X = 2, ZOOM3X = 3, ZOOM4X = 4;
    static constexpr quint32 QV_BTN_BLUE = 0x00509F;

    // Alerts and dialogs.
    static void setAlertPresenter(std::unique_ptr<AlertPresenter> presenter);
    static AlertPresenter* alertPresenter();
    // A modal alert; returns the popup so that the caller can wait for its close.
    static QObject* showAlert(const QString& message, const QString& title = {});
    static void appKillAlert(const QString& message, const QString& title, std::function<void()> onClose);
    static void outOfSpaceAlert();
    static void pubDownloadingAlert();
    // The native loading dialog, where the device has native dialogs.
    static void showLoading();
    static void hideLoading();
    // A local notification, when the user authorised them; title defaults to
    // the body, alert to the title.
    static void showNotification(const QString& body, const QString& title = {}, const QString& alert = {});

    // Popups placed over the application window (see setApplicationWindow):
    // its direct child widgets whose property "isPopUp" is true.
    static void setApplicationWindow(QWidget* window);
    static QWidget* applicationWindow();
    static QList<QWidget*> getAllPopups(QWidget* owner = nullptr, bool visibleOnly = false);
    // An open popup other than a callout (property "isCallout").
    static bool hasVisiblePopups(QWidget* owner = nullptr);
    // Closes and detaches every listed popup; returns them. A popup that is
    // not kept by its owner should set Qt::WA_DeleteOnClose.
    static QList<QWidget*> closeAllPopups(QWidget* owner = nullptr);

    // visible (and includeInLayout, where the object has it) true or false;
    // a null element ends the pass.
    static void show(QObject* target);
    static void show(const QList<QObject*>& targets);
    static void hide(QObject* target);
    static void hide(const QList<QObject*>& targets);

    // Texts, numbers and dates.
    static QString dateToString(const QDateTime& date, const QString& format = QStringLiteral("MYSQL"));
    static QString zeroPad(qint64 value, int width);
    static QString secondsToString(double seconds, bool withMinutes = true);
    static bool hasArabicText(const QString& text);
    static bool isImage(const QString& name);
    static bool isVideo(const QString& name);
    static QString stripControlCharacters(const QString& text);
    static bool isNullOrEmpty(const QString& text) { return text.isEmpty(); }
    static bool isNumeric(const QVariant& value);
    static int stringByteLength(const QString& text) { return int(text.toUtf8().size()); }
    static QString replaceEscapedNewlines(const QString& text);
    static double trimNumber(double value, int decimals);
    static int randomSingleDigit();
    static int numProperties(const QVariantMap& object) { return int(object.size()); }
    static int objectLength(const QVariantMap& object) { return int(object.size()); }
    static QDateTime getDate(const QString& text);

    // Colours, packed 0xRRGGBB.
    static quint32 getColorFromObject(const QJsonObject& object);
    static quint32 combineRGB(int red, int green, int blue);
    static int extractRed(quint32 color) { return int((color >> 16) & 0xFF); }
    static int extractGreen(quint32 color) { return int((color >> 8) & 0xFF); }
    static int extractBlue(quint32 color) { return int(color & 0xFF); }
    static ColorTransform getColorTransfromFromWhite(quint32 color);

    // Files.
    static QString getFileUrlFromNativePath(const QString& path);
    static QString fileNameOnly(const QString& path);

    // Application.
    static Signal<ExitNotice&>& exiting();
    // Asks the shell to show (true) or hide (false) the scrim behind popups;
    // the shell draws it where the platform has one.
    static Signal<bool>& scrimWanted();
    // Sends the exit notice; unless a listener cancels it the application quits.
    static void applicationExit();
    // The desktop self-update component (installed by the shell); without one
    // checkUpdate() logs that there is none.
    static void setSelfUpdate(std::function<void(const QString& descriptorUrl)> start);
    static void checkUpdate();
    // Sets up the rating prompt; the first call hooks the activation.
    static void initRateBox();
    // Logs the process's memory figures.
    static void dumpProfilingInfo();

    // Forgets presenters, hooks and the loading dialog (tests).
    static void resetForTests();
};
