#pragma once
// Loads the bytes of a picture address: a web address by HTTP GET, a "file:"
// URL or a plain path from disk. Completion always arrives later, on the UI
// thread, never inside the call. The job deletes itself after reporting.
//
//   BinaryLoad::start(source, this, [](bool ok, const QByteArray& bytes, const QString& error) { ... });
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class BinaryLoad : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QByteArray& bytes, const QString& error)>;
    // The largest answer accepted, in bytes.
    static constexpr qint64 MAX_BYTES = 32 * 1024 * 1024;

    // context: when it is destroyed first, nothing is reported.
    static BinaryLoad* start(const QString& source, QObject* context, Done done);
    // Stops the load; nothing is reported.
    void cancel();

private:
    BinaryLoad(QObject* context, Done done);
    void finish(bool ok, const QByteArray& bytes, const QString& error);
    Done m_done;
    bool m_cancelled = false;
};
