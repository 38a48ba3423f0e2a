// One running application per storage folder: the socket's name follows the
// folder whatever its spelling, a later start's arguments reach the primary,
// a lock and socket left by a crashed primary do not block a new one, and
// malformed or oversized messages are dropped without a word reaching the
// application.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include "platform/core/SingleInstanceGuard.h"

namespace {
// A later start, run apart from the test thread so that the primary's event
// loop can answer it.
QFuture<bool> handOverLater(const QString& folder, const QStringList& arguments) {
    const QString name = SingleInstanceGuard::serverNameFor(folder);
    return QtConcurrent::run([name, arguments] { return SingleInstanceGuard::handOver(name, arguments, 5000); });
}

// A socket file as a process leaves it when it is killed: bound, never closed
// by its owner.
bool leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (size_t(p.size()) >= sizeof address.sun_path) return false;
    memcpy(address.sun_path, p.constData(), size_t(p.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

QByteArray framed(const QByteArray& payload, quint32 declared) {
    QByteArray header(4, '\0');
    qToBigEndian(declared, header.data());
    return header + payload;
}
}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // A private runtime folder of this test: socket names do not meet
        // those of other tests running beside it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->filePath("run")));
        QDir().mkpath(m_dir->filePath("run"));
        QFile::setPermissions(m_dir->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_folder = m_dir->filePath("storage");
        QDir().mkpath(m_folder);
    }

    void theNameFollowsTheFolderNotItsSpelling() {
        const QString name = SingleInstanceGuard::serverNameFor(m_folder);
        QVERIFY(QFile::link(m_folder, m_dir->filePath("linked")));
        QCOMPARE(SingleInstanceGuard::serverNameFor(m_dir->filePath("linked")), name);
        QCOMPARE(SingleInstanceGuard::serverNameFor(m_folder + "/./"), name);
        QDir().mkpath(m_dir->filePath("other"));
        QVERIFY(SingleInstanceGuard::serverNameFor(m_dir->filePath("other")) != name);
        // In the user's private runtime folder.
        QVERIFY2(name.startsWith(m_dir->filePath("run") + "/"), qPrintable(name));
    }

    void aLaterStartHandsItsArgumentsToThePrimary() {
        SingleInstanceGuard primary(m_folder);
        QSignalSpy received(&primary, &SingleInstanceGuard::argumentsReceived);
        QCOMPARE(primary.claim({}), SingleInstanceGuard::Role::Primary);
        const QStringList arguments{"/home/reader/Morning+0f8c.kelbrinann", QString::fromUtf8("Grüße ✓")};
        QFuture<bool> later = handOverLater(m_folder, arguments);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), arguments);
        later.waitForFinished();
        QVERIFY(later.result());  // acknowledged: the later start may quit with success
        // Another folder has a primary of its own.
        QDir().mkpath(m_dir->filePath("other"));
        SingleInstanceGuard other(m_dir->filePath("other"));
        QCOMPARE(other.claim({}), SingleInstanceGuard::Role::Primary);
    }

    void aSecondClaimOnAHeldFolderIsNotPrimary() {
        SingleInstanceGuard primary(m_folder);
        QCOMPARE(primary.claim({}), SingleInstanceGuard::Role::Primary);
        // The lock is held by a live process: the folder is not taken over.
        QLockFile lock(m_folder + "/instance.lock");
        QVERIFY(!lock.tryLock(0));
        QCOMPARE(lock.error(), QLockFile::LockFailedError);
    }

    void aCrashedPrimaryDoesNotBlockANewStart() {
        // What a killed primary leaves: its lock naming a process that is
        // gone, and its socket file.
        {
            QFile lock(m_folder + "/instance.lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n");
        }
        const QString name = SingleInstanceGuard::serverNameFor(m_folder);
        QVERIFY(leaveStaleSocket(name));
        QVERIFY(!SingleInstanceGuard::handOver(name, {"x"}, 300));  // nobody answers there

        SingleInstanceGuard primary(m_folder);
        QSignalSpy received(&primary, &SingleInstanceGuard::argumentsReceived);
        QCOMPARE(primary.claim({}), SingleInstanceGuard::Role::Primary);
        QFuture<bool> later = handOverLater(m_folder, {"/tmp/a.kelbrinann"});
        QTRY_COMPARE(received.size(), 1);
        later.waitForFinished();
        QVERIFY(later.result());
    }

    void theSocketIsTheUsersOnly() {
        SingleInstanceGuard primary(m_folder);
        QCOMPARE(primary.claim({}), SingleInstanceGuard::Role::Primary);
        const QFileInfo socket(SingleInstanceGuard::serverNameFor(m_folder));
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void malformedMessagesAreDropped_data() {
        QTest::addColumn<QByteArray>("message");
        const QByteArray list = R"(["/tmp/a.kelbrinann"])";
        QTest::newRow("declared length above the bound")
            << framed(list, quint32(SingleInstanceGuard::MAX_MESSAGE_BYTES + 1));
        QTest::newRow("declared length of 4 GiB") << framed(list, 0xFFFFFFFFu);
        QTest::newRow("not JSON") << framed("not json at all", 15);
        QTest::newRow("an object, not a list") << framed(R"({"a":"b"})", 9);
        QTest::newRow("a number in the list") << framed(R"(["a",1])", 7);
        QStringList many;
        for (int i = 0; i <= SingleInstanceGuard::MAX_ARGUMENTS; ++i) many << QString("\"%1\"").arg(i);
        const QByteArray tooMany = "[" + many.join(',').toUtf8() + "]";
        QTest::newRow("too many arguments") << framed(tooMany, quint32(tooMany.size()));
    }
    void malformedMessagesAreDropped() {
        QFETCH(QByteArray, message);
        SingleInstanceGuard primary(m_folder);
        QSignalSpy received(&primary, &SingleInstanceGuard::argumentsReceived);
        QCOMPARE(primary.claim({}), SingleInstanceGuard::Role::Primary);
        QLocalSocket peer;
        peer.connectToServer(SingleInstanceGuard::serverNameFor(m_folder));
        QTRY_COMPARE(peer.state(), QLocalSocket::ConnectedState);
        peer.write(message);
        // The primary hangs up without an acknowledgement.
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(peer.bytesAvailable(), 0);
        QCOMPARE(received.size(), 0);
        // And still serves a well-formed start afterwards.
        QFuture<bool> later = handOverLater(m_folder, {"/tmp/b.kelbrinann"});
        QTRY_COMPARE(received.size(), 1);
        later.waitForFinished();
        QVERIFY(later.result());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
