#pragma once
// Copies one folder tree into a target folder, one file at a time from the
// event loop, replacing files that are there. A copy that fails is tried
// again up to maxRetries times; then the copier stops and reports failed
// (the source is left as it is). complete is sent once, when every file has
// been copied, also for a tree that holds no file. Symbolic links are not
// followed.
//
//   auto* c = new RecursiveCopier(oldFolder, newFolder, this);
//   connect(c, &RecursiveCopier::complete, ...);
//   connect(c, &RecursiveCopier::failed, ...);
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class RecursiveCopier : public QObject {
    Q_OBJECT
public:
    static constexpr int DEFAULT_RETRIES = 3;

    // Starts at once (the first copy runs from the event loop).
    RecursiveCopier(const QString& directoryToCopy, const QString& locationCopyingTo,
                    QObject* parent = nullptr, int maxRetries = DEFAULT_RETRIES);

    QString pubFolder() const { return m_source; }
    // The name of the copied folder.
    QString pubGuid() const;
    int outstanding() const { return int(m_jobs.size()); }

signals:
    void complete();
    // file: the path of the file that could not be copied.
    void failed(const QString& file, const QString& error);

private:
    void gather(const QString& from, const QString& to);
    void next();

    QString m_source;
    QString m_target;
    int m_maxRetries;
    int m_attempts = 0;
    QList<QPair<QString, QString>> m_jobs;  // source file, target file
    QString m_gatherError;
};
