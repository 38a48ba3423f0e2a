#include "readerlibrary/pubViewing/MarkupComponentFactory.h"
#include <QDir>
#include <QFileInfo>
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/AssetType.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/MarkupImageComponent.h"
#include "readerlibrary/pubViewing/markup/SwfMarkupComponenet.h"
#include "readerlibrary/pubViewing/markup/html/EmbeddedWebView.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include "readerlibrary/pubViewing/media/AudioMarkupComponent.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/OnDemandMarkupComponent.h"
#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/utils/C.h"

namespace {
QRectF rounded(const QRectF& r) {
    return QRectF(std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height()));
}

// Whether the viewer's music player is playing the issue's file `value` now.
bool playsNow(const MarkupContext& context, const QString& value) {
    const QString& pubFolder = context.pubFolder;
    MusicPlayer* player = context.viewer ? context.viewer->musicPlayer() : nullptr;
    if (!player || !player->isPlaying() || player->currentFile().isEmpty()) return false;
    const QString file = IssuePaths::resolveInside(pubFolder, value);
    return !file.isEmpty() && QDir::cleanPath(QFileInfo(file).absoluteFilePath()) ==
                                  QDir::cleanPath(QFileInfo(player->currentFile()).absoluteFilePath());
}

template <typename T>
T* setUp(T* c, const MarkupContext& context, const QRectF& rect) {
    c->setGeometry(rect);
    c->setPubFolder(context.pubFolder);
    c->setViewerContext(context.viewer);
    c->setMarkupModel(context.markup);
    return c;
}
}  // namespace

MarkupComponentBase* MarkupComponentFactory::create(const MarkupContext& context, Reason reason) {
    if (!context.markup || !context.markup->asset) return nullptr;
    const AssetModel& asset = *context.markup->asset;
    const QString kind = asset.kind();
    if (reason == Reason::Shown && kind == AssetType::SLIDESHOW) {
        if (asset.slideShowFullScreenOnly) return nullptr;
        auto* ss = new SS(context.page);
        ss->manual = asset.slideShowEffect.toLower() == QLatin1String("manual");
        ss->showPageTurners = ss->manual;
        ss->isArabic = context.isArabic;
        return setUp(ss, context, context.rect);
    }
    // Web views over the page: overlay bundles (the customer look on the
    // desktop shows every bundle in its panel) and streaming players.
    const QString displayas = !context.markup->displayas.isEmpty() ? context.markup->displayas : asset.displayas;
    if (reason == Reason::Shown &&
        ((kind == AssetType::HTML && displayas.toUpper() == QLatin1String("OVERLAY") &&
          !(C::isDesktop() && context.viewer && context.viewer->flags().kolwenStyle)) ||
         kind == AssetType::STREAMING))
        return setUp(new EmbeddedWebView(context.page), context, context.rect);
    // Sounds: a tap on the audio icon, an autoplay markup, or the sound the
    // music player is playing now (the page attaches to it).
    if (kind == AssetType::AUDIO && context.viewer &&
        (reason == Reason::Tapped || context.markup->autoPlay || playsNow(context, asset.value)))
        return setUp(new AudioMarkupComponent(context.page, *context.viewer->musicPlayer()), context,
                     rounded(context.rect));
    if (reason == Reason::Shown && kind == AssetType::MEDIA) {
        // Pictures first, then movies, then videos (the file name decides).
        if (C::isImage(asset.value))
            return setUp(new MarkupImageComponent(context.page), context, rounded(context.rect));
        if (asset.value.contains(QLatin1String(".swf")))
            return setUp(new SwfMarkupComponenet(context.page), context, rounded(context.rect));
    }
    if (kind == AssetType::MEDIA && C::isVideo(asset.value)) {
        const auto& m = *context.markup;
        if (asset.onDemand) {
            // A file already (partly) on the device resumes when the page is
            // shown; a missing one starts with a tap on its icon.
            const QString file = IssuePaths::resolveInside(context.pubFolder, asset.value);
            const bool present = !file.isEmpty() && QFileInfo::exists(file);
            if (present != (reason == Reason::Shown)) return nullptr;
            auto* d = new OnDemandMarkupComponent(context.page);
            d->setBaseUrl(context.baseUrl);
            return setUp(d, context, context.rect);
        }
        // A tap, or an autoplay video not played yet when it plays once.
        if (reason == Reason::Tapped || (m.autoPlay && (!m.autoPlayOnce || !m.playedOnce)))
            return setUp(new VideoMarkupComponent(context.page), context, rounded(context.rect));
    }
    return nullptr;
}
