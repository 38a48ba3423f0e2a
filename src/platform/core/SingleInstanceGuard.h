#pragma once
// One running application per storage folder. The first process to start on
// a folder becomes the primary: it holds a lock file in the folder and listens
// on a local socket named after the folder (a hash of its canonical path, in
// the user's private runtime folder). A later start on the same folder hands
// its arguments to the primary over that socket and is told to quit.
//
//   SingleInstanceGuard guard(Runtime::storageDirectory());
//   if (guard.claim(arguments) != SingleInstanceGuard::Role::Primary) return ...;
//   QObject::connect(&guard, &SingleInstanceGuard::argumentsReceived, ...);
//
// The lock tells a live primary from one that crashed: a lock whose process
// is gone is taken over, and a socket file left behind is removed before the
// new primary listens. Only processes of the same user may connect (the
// socket is the user's only, and on Linux the peer's user is checked), and
// what a peer sends is bounded in size, count and time.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,    // this process runs the application for the folder
        Secondary,  // the arguments were handed to the running primary
        Failed      // a primary holds the folder but took no arguments
    };

    // What a message may carry; a peer that sends more is dropped.
    static constexpr qint64 MAX_MESSAGE_BYTES = 64 * 1024;
    static constexpr int MAX_ARGUMENTS = 32;
    // How long a peer may take to send its message, and how long a later
    // start waits for the primary to listen and to acknowledge.
    static constexpr int PEER_TIMEOUT_MS = 5000;
    static constexpr int HAND_OVER_TIMEOUT_MS = 10000;

    explicit SingleInstanceGuard(const QString& storageFolder, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Becomes the primary, or hands `arguments` to the running one.
    Role claim(const QStringList& arguments);
    Role role() const { return m_role; }

    // The socket address used for a folder: the same for every spelling of
    // the folder's path (links resolved).
    static QString serverNameFor(const QString& storageFolder);

    // The client's side: sends `arguments` to the primary listening at
    // `serverName` and waits for its acknowledgement. Blocking; usable from
    // any thread.
    static bool handOver(const QString& serverName, const QStringList& arguments,
                         int timeoutMs = HAND_OVER_TIMEOUT_MS);

signals:
    // A later start's arguments, on the primary.
    void argumentsReceived(const QStringList& arguments);

private:
    bool listen();
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    Role m_role = Role::Failed;
};
