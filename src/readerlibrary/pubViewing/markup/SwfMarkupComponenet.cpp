/*
 * Plays a movie file inside the markup's rectangle. The record's asset path goes to the loader,
 * the finished movie passes from the loader to the player, and the player's frame changes cause
 * the repaints in which the current frame is rendered. Page changes start and stop the player once
 * it holds a movie.
 */
#include "readerlibrary/pubViewing/markup/SwfMarkupComponenet.h"
#include <QPainter>
#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfPlayer.h"
#include "pagemovie/SwfRenderer.h"
#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"

SwfMarkupComponenet::SwfMarkupComponenet(PageComponent* page, QGraphicsItem* parent)
    : MarkupComponentBase(page, parent), m_loader(new SwfLoader(this)), m_player(new SwfPlayer(this)) {
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    // Playback starts when the movie arrives, whatever setCurrent() was told before.
    connect(m_loader, &SwfLoader::complete, this, [this] {
        m_player->setMovie(m_loader->movie());
        m_player->play();
        update();
    });
    connect(m_loader, &SwfLoader::failed, this, [](const QString& error) {
        Log::warn(QStringLiteral("Markups"), QStringLiteral("movie markup cannot be shown: %1").arg(error));
    });
    connect(m_player, &SwfPlayer::frameChanged, this, [this] { update(); });
}

SwfMarkupComponenet::~SwfMarkupComponenet() = default;

void SwfMarkupComponenet::onMarkupSet() {
    const auto& m = markupModel();
    const QString file = m && m->asset ? IssuePaths::resolveInside(pubFolder(), m->asset->value) : QString();
    // With no usable path nothing is loaded, and a movie already in the player stays there.
    if (file.isEmpty()) return;
    m_loader->load(file);
}

void SwfMarkupComponenet::setCurrent(bool current) {
    if (!m_player->movie()) return;
    if (current)
        m_player->play();
    else
        m_player->stop();
}

void SwfMarkupComponenet::dispose() {
    // The player lets go of the movie before the loader unloads it, so no frame is played from an
    // unloaded movie.
    m_player->stop();
    m_player->setMovie(nullptr);
    m_loader->unload();
}

void SwfMarkupComponenet::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    const SwfMoviePtr movie = m_player->movie();
    if (!movie || size().isEmpty()) return;
    const QSizeF frame = movie->frameSize();
    if (frame.isEmpty()) return;
    // The smaller ratio keeps the whole frame visible: a 400 x 300 movie in a 200 x 200 rectangle
    // gets scale 0.5, measures 200 x 150 and is moved down by 25.
    const double scale = std::min(size().width() / frame.width(), size().height() / frame.height());
    const QTransform toUser = QTransform::fromScale(scale, scale) *
                              QTransform::fromTranslate((size().width() - frame.width() * scale) / 2,
                                                        (size().height() - frame.height() * scale) / 2);
    p->setClipRect(boundingRect());
    SwfRenderOptions options = m_player->renderOptions();
    SwfRenderer::render(*p, *movie, toUser, boundingRect(), options);
}
