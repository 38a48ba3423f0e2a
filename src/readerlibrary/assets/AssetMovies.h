#pragma once
// The movie classes of the picture catalogue: each instance shows one page
// movie built into the reader, drawn by the vector page renderer. The movie's
// bytes are read and parsed once, by the first instance of its class, and
// shared by every later one; a new instance has the movie's frame size.
//
//   auto* offline = new KolwenOfflineScreen(portalView);   // 312 x 400
#include "pagemovie/SwfMovie.h"
#include <QWidget>

class AssetMovie : public QWidget {
    Q_OBJECT
public:
    // The movie (null when it could not be loaded; the reason is logged).
    SwfMoviePtr movie() const { return m_movie; }
    QSize sizeHint() const override;

protected:
    AssetMovie(SwfMoviePtr movie, QWidget* parent);
    // Parses a built-in movie; null, logged, when it cannot be read.
    static SwfMoviePtr loadBuiltIn(const QString& fileName);
    void paintEvent(QPaintEvent*) override;

private:
    SwfMoviePtr m_movie;
};

class KolwenOfflineScreen : public AssetMovie {
    Q_OBJECT
public:
    explicit KolwenOfflineScreen(QWidget* parent = nullptr);
    static SwfMoviePtr sharedMovie();
};

class KolwenLogo : public AssetMovie {
    Q_OBJECT
public:
    explicit KolwenLogo(QWidget* parent = nullptr);
    static SwfMoviePtr sharedMovie();
};
