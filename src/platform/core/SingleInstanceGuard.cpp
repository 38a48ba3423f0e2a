#include "platform/core/SingleInstanceGuard.h"
#include "platform/core/Log.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
const QString kTag = QStringLiteral("SingleInstance");
const QString kLockName = QStringLiteral("instance.lock");
constexpr char kAck = '\x01';
constexpr int kHeaderBytes = 4;
// Peers served at once; more are refused until one is done.
constexpr int kMaxPeers = 8;
// A socket address must fit the system's limit (108 bytes on Linux).
constexpr int kMaxSocketPath = 100;

// Whether the peer runs as the same user as this process. Where the system
// cannot tell, the socket file's permissions are the only guard.
bool peerIsSameUser(QLocalSocket* socket) {
#ifdef Q_OS_LINUX
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

QByteArray encode(const QStringList& arguments) {
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray header(kHeaderBytes, '\0');
    qToBigEndian(quint32(payload.size()), header.data());
    return header + payload;
}

// The arguments of a complete payload; false when it is not a list of at
// most MAX_ARGUMENTS texts.
bool decode(const QByteArray& payload, QStringList* arguments) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return false;
    const QJsonArray array = doc.array();
    if (array.size() > SingleInstanceGuard::MAX_ARGUMENTS) return false;
    for (const QJsonValue& v : array) {
        if (!v.isString()) return false;
        arguments->append(v.toString());
    }
    return true;
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& storageFolder, QObject* parent)
    : QObject(parent), m_folder(storageFolder), m_serverName(serverNameFor(storageFolder)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_server) m_server->close();  // removes the socket file
}

QString SingleInstanceGuard::serverNameFor(const QString& storageFolder) {
    QString canonical = QFileInfo(storageFolder).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir::cleanPath(QFileInfo(storageFolder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    QString prefix = QCoreApplication::applicationName().toLower();
    prefix.removeIf([](QChar c) { return !c.isLetterOrNumber() && c != u'-' && c != u'_'; });
    if (prefix.isEmpty()) prefix = QStringLiteral("app");
    const QString name = prefix + QLatin1Char('-') + QString::fromLatin1(hash);
    // The user's private runtime folder, so that no other user can plant a
    // socket under the name; the temporary folder when the path would be
    // too long for a socket address.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString path = runtime.isEmpty() ? QString() : QDir(runtime).filePath(name);
    if (!path.isEmpty() && path.toLocal8Bit().size() <= kMaxSocketPath) return path;
    return name;
}

SingleInstanceGuard::Role SingleInstanceGuard::claim(const QStringList& arguments) {
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(kLockName));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_role = Role::Primary;
        listen();
        return m_role;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The folder takes no lock file (read-only, full): run, unguarded.
        Log::warn(kTag, QStringLiteral("cannot lock %1; running without the one-instance guard").arg(m_folder));
        m_role = Role::Primary;
        listen();
        return m_role;
    }
    m_role = handOver(m_serverName, arguments) ? Role::Secondary : Role::Failed;
    if (m_role == Role::Failed)
        Log::warn(kTag, QStringLiteral("another instance holds %1 but took no arguments").arg(m_folder));
    return m_role;
}

bool SingleInstanceGuard::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock: a socket file there was left by a
    // primary that ended without closing it.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        Log::warn(kTag, QStringLiteral("cannot listen for later starts: %1").arg(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::accept);
    return true;
}

void SingleInstanceGuard::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const int peers = int(m_server->findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly).size());
        if (peers > kMaxPeers || !peerIsSameUser(socket)) {
            Log::warn(kTag, QStringLiteral("a connection was refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kHeaderBytes + MAX_MESSAGE_BYTES);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that does not finish its message in time is dropped.
        QTimer::singleShot(PEER_TIMEOUT_MS, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void SingleInstanceGuard::readFrom(QLocalSocket* socket) {
    if (socket->property("done").toBool() || socket->bytesAvailable() < kHeaderBytes) return;
    const QByteArray header = socket->peek(kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > MAX_MESSAGE_BYTES) {
        Log::warn(kTag, QStringLiteral("a message of %1 bytes was refused").arg(length));
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + qint64(length)) return;
    socket->read(kHeaderBytes);
    QStringList arguments;
    if (!decode(socket->read(length), &arguments)) {
        Log::warn(kTag, QStringLiteral("an unreadable message was refused"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("done", true);
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Handled from the event loop, never inside the socket's own signal.
    QMetaObject::invokeMethod(this, [this, arguments] { emit argumentsReceived(arguments); }, Qt::QueuedConnection);
}

bool SingleInstanceGuard::handOver(const QString& serverName, const QStringList& arguments, int timeoutMs) {
    const QByteArray message = encode(arguments);
    if (message.size() > kHeaderBytes + MAX_MESSAGE_BYTES || arguments.size() > MAX_ARGUMENTS) return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The primary may have taken the lock a moment ago and not listen yet.
    for (;;) {
        socket.connectToServer(serverName);
        if (socket.waitForConnected(int(std::clamp<qint64>(deadline.remainingTime(), 1, 500)))) break;
        socket.abort();
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAck;
}
