// The table of markup kinds. A new kind is one entry in kKinds below, plus
// its component (derived from markup/MarkupComponentBase) when it has one.
#include "readerlibrary/pubViewing/markup/kinds/MarkupKinds.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <array>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/events/ClosePublicationEvent.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoUrlEvent.h"
#include "readerlibrary/events/OpenTableOfContentsEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowHtmlEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/AssetType.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/MailLink.h"
#include "readerlibrary/pubViewing/markup/MarkupImageComponent.h"
#include "readerlibrary/pubViewing/markup/SwfMarkupComponenet.h"
#include "readerlibrary/pubViewing/markup/html/EmbeddedWebView.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include "readerlibrary/pubViewing/media/AudioMarkupComponent.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/OnDemandMarkupComponent.h"
#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
using Style = MarkupHotSpotStyle;
using Markup = MarkupKind::Markup;

const QString TAG = QStringLiteral("Markups");

// ---- shared pieces ----

QRectF rounded(const QRectF& r) {
    return QRectF(std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height()));
}

template <typename T>
T* setUp(T* c, const MarkupContext& context, const QRectF& rect) {
    c->setGeometry(rect);
    c->setPubFolder(context.pubFolder);
    c->setViewerContext(context.viewer);
    c->setMarkupModel(context.markup);
    return c;
}

void send(MarkupTapTarget& target, Event& request) {
    if (QObject* sender = target.requestSender()) EventDispatcher::dispatch(sender, request);
}

bool always(const MarkupModel&) { return true; }
Style transparent(const MarkupModel&, bool, const QString&) { return Style::Transparent; }
Style none(const MarkupModel&, bool, const QString&) { return Style::None; }
Style gotoFill(const MarkupModel&, bool, const QString&) { return Style::GotoFill; }

// Whether an on-demand file is (partly) on the device already.
bool onDevice(const QString& pubFolder, const QString& value) {
    const QString file = IssuePaths::resolveInside(pubFolder, value);
    return !file.isEmpty() && QFileInfo::exists(file);
}

// Whether the viewer's music player is playing the issue's file `value` now.
bool playsNow(const MarkupContext& context, const QString& value) {
    MusicPlayer* player = context.viewer ? context.viewer->musicPlayer() : nullptr;
    if (!player || !player->isPlaying() || player->currentFile().isEmpty()) return false;
    const QString file = IssuePaths::resolveInside(context.pubFolder, value);
    return !file.isEmpty() && QDir::cleanPath(QFileInfo(file).absoluteFilePath()) ==
                                  QDir::cleanPath(QFileInfo(player->currentFile()).absoluteFilePath());
}

// A tap asks for the markup's player: it is placed over the page and plays.
void playOnTap(MarkupTapTarget& target, const Markup& markup,
               MarkupComponentBase* (*make)(const MarkupContext&, MarkupReason)) {
    if (MarkupComponentBase* c = make(target.contextFor(markup), MarkupReason::Tapped)) target.placeAndPlay(c);
}

// ---- links ----

void tapUrl(MarkupTapTarget& target, const Markup& markup) {
    const QString url = MarkupKinds::linkFor(markup->asset->value, target.pubFolder());
    if (url.isEmpty()) {
        const QString text = RM::s(QStringLiteral("publication.linkRefused"));
        C::showAlert(text.isEmpty() ? QStringLiteral("This link cannot be opened: it leads to a file outside this "
                                                     "issue.")
                                    : text);
        return;
    }
    AnalyticsEvent::urlClick(target.analyticsPage(), url);
    GotoUrlEvent go(url);
    send(target, go);
}

void tapEmail(MarkupTapTarget& target, const Markup& markup) {
    const AssetModel& a = *markup->asset;
    AnalyticsEvent::emailClick(target.analyticsPage(), a.value);
    QDesktopServices::openUrl(QUrl(MailLink::make(a.value, a.emailSubject), QUrl::StrictMode));
}

void tapGoto(MarkupTapTarget& target, const Markup& markup) {
    const QString& address = markup->asset->value;
    AnalyticsEvent::gotoClick(target.analyticsPage(), address);
    if (auto go = GotoPageEvent::create(address)) send(target, *go);
}

void tapReaderFunction(MarkupTapTarget& target, const Markup& markup) {
    const QString f = markup->asset->value.toLower();
    if (f == QLatin1String("closepublication")) {
        ClosePublicationEvent e(ClosePublicationEvent::CLOSE_PUB, true);
        send(target, e);
    } else if (f == QLatin1String("opentableofcontents")) {
        OpenTableOfContentsEvent e(OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS, true);
        send(target, e);
    } else if (f == QLatin1String("openhelp")) {
        ShowHelpEvent e(ShowHelpEvent::SHOW_HELP, true);
        send(target, e);
    }
}

// ---- HTML bundles ----

bool overlayOnDesktopPanel() { return C::isDesktop() && AP::i()->isKolwenStyle(); }

Style htmlStyle(const MarkupModel& m, bool, const QString&) {
    const bool overlay = m.asset->displayas == AssetModel::OVERLAY || m.displayas == AssetModel::OVERLAY;
    if (overlay && overlayOnDesktopPanel()) return Style::LinkFill;
    if (overlay) return Style::Transparent;
    return Style::HtmlFill;
}

void tapHtml(MarkupTapTarget& target, const Markup& markup) {
    // Also the desktop overlay of the customer look: a bundle is issue
    // content and shows only in the reader's own confined web view, never
    // in the desktop's handler for its files.
    ShowHtmlEvent show(markup);
    send(target, show);
    AnalyticsMarkup am;
    am.page = target.analyticsPage();
    am.assetName = markup->asset->name;
    am.htmlUrl = markup->getHtmlMarkupUrl(target.pubFolder(), false);
    AnalyticsEvent::htmlClicked(am);
}

// Web views over the page: overlay bundles (the customer look on the desktop
// shows every bundle in its panel instead).
MarkupComponentBase* htmlComponent(const MarkupContext& context, MarkupReason reason) {
    if (reason != MarkupReason::Shown) return nullptr;
    const QString displayas =
        !context.markup->displayas.isEmpty() ? context.markup->displayas : context.markup->asset->displayas;
    if (displayas.toUpper() != QLatin1String("OVERLAY") || overlayOnDesktopPanel()) return nullptr;
    return setUp(new EmbeddedWebView(context.page), context, context.rect);
}

bool htmlOpensWhenShown(const MarkupModel& m) {
    return (m.autoPlay && !m.autoPlayOnce) || (m.autoPlayOnce && !m.playedOnce);
}

void openHtml(MarkupTapTarget& target, const Markup& markup) {
    if (markup->playedOnce) return;
    markup->playedOnce = true;
    ShowHtmlEvent show(markup);
    send(target, show);
}

// ---- streaming players ----

MarkupComponentBase* streamingComponent(const MarkupContext& context, MarkupReason reason) {
    if (reason != MarkupReason::Shown) return nullptr;
    return setUp(new EmbeddedWebView(context.page), context, context.rect);
}

// ---- slideshows ----

Style slideshowStyle(const MarkupModel& m, bool, const QString&) {
    if (!m.asset->slideShowFullScreenOnly) return Style::None;
    return AP::i()->slideshowMarkupBitmapData.isNull() ? Style::SlideshowFill : Style::SlideshowIcon;
}

// A slideshow on the page takes its own taps; only one that opens full
// screen is hit through its hot-spot.
bool slideshowHit(const MarkupModel& m) { return m.asset->slideShowFullScreen; }

void tapSlideshow(MarkupTapTarget& target, const Markup& markup) {
    if (!markup->asset->slideShowFullScreenOnly) return;
    SlideshowFullscreenEvent show(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, markup->asset, 1);
    send(target, show);
}

MarkupComponentBase* slideshowComponent(const MarkupContext& context, MarkupReason reason) {
    const AssetModel& asset = *context.markup->asset;
    if (reason != MarkupReason::Shown || asset.slideShowFullScreenOnly) return nullptr;
    auto* ss = new SS(context.page);
    ss->manual = asset.slideShowEffect.toLower() == QLatin1String("manual");
    ss->showPageTurners = ss->manual;
    ss->isArabic = context.isArabic;
    return setUp(ss, context, context.rect);
}

// ---- sounds ----

Style audioStyle(const MarkupModel&, bool placed, const QString&) {
    return placed ? Style::Transparent : Style::AudioIcon;
}

// A tap on the audio icon, an autoplay markup, or the sound the viewer's
// music player is playing now (the page attaches to it).
MarkupComponentBase* audioComponent(const MarkupContext& context, MarkupReason reason) {
    if (!context.viewer) return nullptr;
    if (reason != MarkupReason::Tapped && !context.markup->autoPlay && !playsNow(context, context.markup->asset->value))
        return nullptr;
    return setUp(new AudioMarkupComponent(context.page, *context.viewer->musicPlayer()), context,
                 rounded(context.rect));
}

void tapAudio(MarkupTapTarget& target, const Markup& markup) { playOnTap(target, markup, &audioComponent); }

// ---- media: pictures, movies and videos (the file name decides) ----

bool isMovie(const QString& value) { return value.contains(QLatin1String(".swf")); }

Style mediaStyle(const MarkupModel& m, bool, const QString& pubFolder) {
    const AssetModel& a = *m.asset;
    if (C::isImage(a.value) || isMovie(a.value) || !C::isVideo(a.value)) return Style::None;
    if (a.onDemand) return onDevice(pubFolder, a.value) ? Style::None : Style::OnDemandIcon;
    return Style::VideoIcon;
}

// A picture lies under the page's other markups: it is not hit.
bool mediaHit(const MarkupModel& m) { return !C::isImage(m.asset->value); }

MarkupComponentBase* mediaComponent(const MarkupContext& context, MarkupReason reason) {
    const MarkupModel& m = *context.markup;
    const AssetModel& asset = *m.asset;
    if (reason == MarkupReason::Shown) {
        // Pictures first, then movies, then videos.
        if (C::isImage(asset.value))
            return setUp(new MarkupImageComponent(context.page), context, rounded(context.rect));
        if (isMovie(asset.value))
            return setUp(new SwfMarkupComponenet(context.page), context, rounded(context.rect));
    }
    if (!C::isVideo(asset.value)) return nullptr;
    if (asset.onDemand) {
        // A file already (partly) on the device resumes when the page is
        // shown; a missing one starts with a tap on its icon.
        if (onDevice(context.pubFolder, asset.value) != (reason == MarkupReason::Shown)) return nullptr;
        auto* d = new OnDemandMarkupComponent(context.page);
        d->setBaseUrl(context.baseUrl);
        return setUp(d, context, context.rect);
    }
    // A tap, or an autoplay video not played yet when it plays once.
    if (reason == MarkupReason::Tapped || (m.autoPlay && (!m.autoPlayOnce || !m.playedOnce)))
        return setUp(new VideoMarkupComponent(context.page), context, rounded(context.rect));
    return nullptr;
}

void tapMedia(MarkupTapTarget& target, const Markup& markup) {
    // A video shows over the whole screen on phones: the bar makes room.
    Event hide(C::HIDE_NAVBAR, true);
    send(target, hide);
    playOnTap(target, markup, &mediaComponent);
}

Style linkFill(const MarkupModel&, bool, const QString&) { return Style::LinkFill; }
Style emailFill(const MarkupModel&, bool, const QString&) { return Style::EmailFill; }

// ---- the table ----

// A plain area: snippets and kinds this reader does not know.
const MarkupKind& plainArea() {
    static const MarkupKind kind{QString(), &transparent, &always, nullptr, nullptr};
    return kind;
}

// Made on first use, so that it never depends on the order static objects
// are set up in.
const std::array<MarkupKind, 10>& kinds() {
    static const std::array<MarkupKind, 10> table{{
        {AssetType::URL, &linkFill, &always, &tapUrl, nullptr},
        {AssetType::EMAIL, &emailFill, &always, &tapEmail, nullptr},
        {AssetType::GOTO, &gotoFill, &always, &tapGoto, nullptr},
        {AssetType::READER_FUNCTION, &gotoFill, &always, &tapReaderFunction, nullptr},
        {AssetType::HTML, &htmlStyle, &always, &tapHtml, &htmlComponent, false, &htmlOpensWhenShown, &openHtml},
        {AssetType::STREAMING, &none, &always, nullptr, &streamingComponent},
        {AssetType::SLIDESHOW, &slideshowStyle, &slideshowHit, &tapSlideshow, &slideshowComponent},
        {AssetType::AUDIO, &audioStyle, &always, &tapAudio, &audioComponent, true},
        {AssetType::MEDIA, &mediaStyle, &mediaHit, &tapMedia, &mediaComponent},
        {AssetType::SNIPPET, &transparent, &always, nullptr, nullptr},
    }};
    return table;
}
}  // namespace

const MarkupKind& MarkupKinds::of(const QString& type) {
    for (const MarkupKind& kind : kinds())
        if (kind.type == type) return kind;
    return plainArea();
}

QString MarkupKinds::linkFor(const QString& value, const QString& pubFolder) {
    if (value.startsWith(QLatin1String("file"))) {
        // Only files of the issue itself open.
        const QUrl url(value);
        QString path = url.isLocalFile() ? url.toLocalFile() : QUrl::fromPercentEncoding(value.mid(5).toUtf8());
        while (path.startsWith(QLatin1String("//"))) path.remove(0, 1);
        const QString inside = QFileInfo(path).isAbsolute() ? IssuePaths::keepInside(pubFolder, path)
                                                            : IssuePaths::resolveInside(pubFolder, path);
        if (pubFolder.isEmpty() || inside.isEmpty()) {
            Log::warn(TAG, QStringLiteral("link to a file outside the issue refused: %1").arg(value));
            return {};
        }
        return C::getFileUrlFromNativePath(inside);
    }
    if (value.startsWith(QLatin1String("http")) || value.startsWith(QLatin1String("tel"))) return value;
    return QStringLiteral("http://") + value;
}
