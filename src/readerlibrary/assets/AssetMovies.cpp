/*
 * Shows built-in page movies as widgets. Each subclass passes its class-wide movie to AssetMovie,
 * which takes its initial size from the frame and renders the movie scaled to the widget's current
 * size. Without a movie the widget stays blank.
 */
#include "readerlibrary/assets/AssetMovies.h"
#include "platform/core/Log.h"
#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfRenderer.h"
#include "readerlibrary/assets/KitPictures.h"
#include <QPainter>

AssetMovie::AssetMovie(SwfMoviePtr movie, QWidget* parent) : QWidget(parent), m_movie(std::move(movie)) {
    resize(sizeHint());
}

SwfMoviePtr AssetMovie::loadBuiltIn(const QString& fileName) {
    const SwfLoadResult r = SwfLoader::loadBytes(KitPictures::data(fileName));
    if (!r.ok()) Log::warn(QStringLiteral("Assets"), fileName + QStringLiteral(" cannot be shown: ") + r.error);
    return r.movie;
}

QSize AssetMovie::sizeHint() const {
    if (!m_movie) return {};
    const QSizeF frame = m_movie->frameSize();
    return QSize(qRound(frame.width()), qRound(frame.height()));
}

void AssetMovie::paintEvent(QPaintEvent*) {
    if (!m_movie) return;
    QPainter p(this);
    const QSize natural = sizeHint();
    // Guards the divisions below against a frame that rounds to zero width or height.
    if (natural.isEmpty()) return;
    QTransform t;
    // Scales each axis on its own, so proportions are not kept: a 312 x 400 movie in a 624 x 400
    // widget is drawn twice as wide.
    t.scale(qreal(width()) / natural.width(), qreal(height()) / natural.height());
    SwfRenderer::render(p, *m_movie, t);
}

KolwenOfflineScreen::KolwenOfflineScreen(QWidget* parent) : AssetMovie(sharedMovie(), parent) {}

SwfMoviePtr KolwenOfflineScreen::sharedMovie() {
    // A failed load is remembered too; later instances get the same null movie without another
    // attempt.
    static const SwfMoviePtr movie = loadBuiltIn(QStringLiteral("kolwenOfflineScreen.swf"));
    return movie;
}

KolwenLogo::KolwenLogo(QWidget* parent) : AssetMovie(sharedMovie(), parent) {}

SwfMoviePtr KolwenLogo::sharedMovie() {
    static const SwfMoviePtr movie = loadBuiltIn(QStringLiteral("kolwenLogo.swf"));
    return movie;
}
