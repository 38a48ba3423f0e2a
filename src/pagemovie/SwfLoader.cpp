#include "pagemovie/SwfLoader.h"

#include "pagemovie/SwfLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

#include <new>

namespace {
// Movies are parsed on one thread of their own. Parsing allocates many small
// blocks; on the shared pool every thread grows its own malloc arena, and
// those arenas keep their peak size long after the pages are unloaded.
QThreadPool& parsePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
}  // namespace

// Lets a pool thread post its result only while the loader still exists.
struct SwfLoader::Link {
    QMutex mutex;
    SwfLoader* target = nullptr;
};

SwfLoader::SwfLoader(QObject* parent) : QObject(parent), m_link(std::make_shared<Link>()) {
    m_link->target = this;
}

SwfLoader::~SwfLoader() {
    QMutexLocker lock(&m_link->mutex);
    m_link->target = nullptr;
}

QString SwfLoader::localPath(const QString& source) {
    if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(source).toLocalFile();
    return source;
}

SwfLoadResult SwfLoader::loadFile(const QString& source) {
    SwfLoadResult result;
    const QString path = localPath(source);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        result.error = QCoreApplication::translate("SwfLoader", "The page movie %1 was not found.").arg(path);
        return result;
    }
    if (info.size() > SwfLimits::kMaxMovieBytes) {
        result.error = QCoreApplication::translate("SwfLoader", "The page movie is too large to be shown.");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error =
            QCoreApplication::translate("SwfLoader", "The page movie %1 cannot be read.").arg(path);
        return result;
    }
    try {
        // As many bytes as the file holds: a page of a few kilobytes must not
        // ask for the most a movie may have.
        QByteArray bytes(qsizetype(info.size()), Qt::Uninitialized);
        const qint64 read = file.read(bytes.data(), bytes.size());
        if (read < 0) {
            result.error =
                QCoreApplication::translate("SwfLoader", "The page movie %1 cannot be read.").arg(path);
            return result;
        }
        bytes.resize(qsizetype(read));
        return SwfParser::parse(bytes);
    } catch (const std::bad_alloc&) {
        result.error = SwfParser::outOfMemoryText();
        return result;
    }
}

SwfLoadResult SwfLoader::loadBytes(const QByteArray& bytes) { return SwfParser::parse(bytes); }

void SwfLoader::load(const QString& source) {
    const quint64 generation = ++m_generation;
    m_source = source;
    m_movie.reset();
    m_error.clear();
    m_loading = true;
    std::weak_ptr<Link> link = m_link;
    parsePool().start([link, generation, source] {
        const SwfLoadResult result = loadFile(source);
        const auto strong = link.lock();
        if (!strong) return;
        QMutexLocker lock(&strong->mutex);
        if (SwfLoader* target = strong->target)
            QMetaObject::invokeMethod(
                target, [target, generation, result] { target->finish(generation, result); },
                Qt::QueuedConnection);
    });
}

void SwfLoader::unload() {
    ++m_generation;
    m_movie.reset();
    m_loading = false;
    m_source.clear();
    m_error.clear();
}

QSizeF SwfLoader::frameSize() const { return m_movie ? m_movie->frameSize() : QSizeF(); }

void SwfLoader::finish(quint64 generation, const SwfLoadResult& result) {
    if (generation != m_generation) return;  // a later load or unload replaced this one
    m_loading = false;
    if (result.ok()) {
        m_movie = result.movie;
        emit complete();
    } else {
        m_error = result.error;
        emit failed(m_error);
    }
}
