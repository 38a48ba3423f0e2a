/*
 * Lists the whole tree up front as pairs of source and target, then works through the list in
 * next(), which sets a timer for itself after each file so that the event loop runs in between. A
 * job leaves the head of the list only once it is copied, so a retry repeats the same file.
 */
#include "readerlibrary/utils/migration/RecursiveCopier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include "platform/core/Log.h"

namespace {
const QString TAG = QStringLiteral("RecursiveCopier");
}

RecursiveCopier::RecursiveCopier(const QString& directoryToCopy, const QString& locationCopyingTo,
                                 QObject* parent, int maxRetries)
    : QObject(parent),
      m_source(directoryToCopy),
      m_target(locationCopyingTo),
      m_maxRetries(qMax(0, maxRetries)) {
    gather(m_source, m_target);
    // Posted rather than called, so the creator can connect to the signals first, even when the
    // tree is empty.
    QTimer::singleShot(0, this, &RecursiveCopier::next);
}

QString RecursiveCopier::pubGuid() const { return QFileInfo(m_source).fileName(); }

void RecursiveCopier::gather(const QString& from, const QString& to) {
    const QDir dir(from);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink()) continue;
        const QString target = QDir(to).filePath(e.fileName());
        if (e.isDir())
            gather(e.filePath(), target);
        else
            m_jobs.append({e.filePath(), target});
    }
}

void RecursiveCopier::next() {
    if (m_jobs.isEmpty()) {
        emit complete();
        return;
    }
    const auto [from, to] = m_jobs.first();
    QString error;
    if (!QDir().mkpath(QFileInfo(to).path())) {
        error = QStringLiteral("cannot create the folder ") + QFileInfo(to).path();
    } else if (QFileInfo::exists(to) && !QFile::remove(to)) {
        error = QStringLiteral("cannot replace ") + to;
    } else {
        QFile src(from);
        // QFile::copy() does not overwrite, which is why an existing target was removed above.
        if (src.copy(to)) {
            m_jobs.removeFirst();
            // Retries are counted per file, not for the whole tree.
            m_attempts = 0;
            QTimer::singleShot(0, this, &RecursiveCopier::next);
            return;
        }
        error = src.errorString();
    }
    if (m_attempts < m_maxRetries) {
        ++m_attempts;
        Log::warn(TAG, QFileInfo(from).fileName() + QStringLiteral(" failed copying, trying again"));
        // The wait grows with each retry: with three retries 50, 100 and 150 ms, then failed after
        // the fourth attempt.
        QTimer::singleShot(50 * m_attempts, this, &RecursiveCopier::next);
        return;
    }
    Log::error(TAG, QFileInfo(from).fileName() + QStringLiteral(" could not be copied: ") + error);
    emit failed(from, error);
}
