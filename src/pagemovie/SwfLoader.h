#pragma once

#include "pagemovie/SwfParser.h"

#include <QObject>
#include <QString>

#include <memory>

// Loads page movies. The static functions load at once on the calling
// thread (the page-preview worker uses them); load() reads and parses on a
// pool thread and reports on the loader's own thread with complete() or
// failed(text), never from inside the call.
class SwfLoader : public QObject {
    Q_OBJECT
public:
    explicit SwfLoader(QObject* parent = nullptr);
    ~SwfLoader() override;

    // `source` is a native path or a "file:" URL.
    static SwfLoadResult loadFile(const QString& source);
    static SwfLoadResult loadBytes(const QByteArray& bytes);
    static QString localPath(const QString& source);

    // Starts loading `source`; a load in progress is abandoned.
    void load(const QString& source);
    // Drops the movie and abandons a load in progress.
    void unload();

    QString source() const { return m_source; }
    bool isLoading() const { return m_loading; }
    bool isLoaded() const { return m_movie != nullptr; }
    SwfMoviePtr movie() const { return m_movie; }
    // Frame size in movie pixels; empty while nothing is loaded.
    QSizeF frameSize() const;
    QString errorText() const { return m_error; }

signals:
    void complete();
    void failed(const QString& error);

private:
    struct Link;
    void finish(quint64 generation, const SwfLoadResult& result);

    std::shared_ptr<Link> m_link;
    quint64 m_generation = 0;
    QString m_source;
    SwfMoviePtr m_movie;
    QString m_error;
    bool m_loading = false;
};
