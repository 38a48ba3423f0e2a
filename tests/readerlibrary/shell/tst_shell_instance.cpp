// The real reader program, started twice on one storage folder: the later
// start hands its file to the running reader and ends with success; the
// running reader imports it, or says why not; a reader that was killed does
// not block the next start. Each case has its own storage, runtime folder
// and account file; with the demo publisher the import runs to its end.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include "DemoPublisher.h"
#include "platform/core/SingleInstanceGuard.h"
#include "platform/core/Zip.h"

namespace {
// An exported annotation file of one issue with one pen stroke on page 1.
bool writeAnnotationFile(const QString& path, const QString& guid) {
    const QByteArray json = QStringLiteral(
        R"({"pub_id":"%1","drawings":{"0_1":{"pub_id":"%1","section_name":"News","page_number":"1",)"
        R"("line_width":"3","color":["1","0","0"],"type":"pen","line_alpha":"1",)"
        R"("path":{"0":{"points":["{10, 10}"],"type":"moveto"},"1":{"points":["{90, 90}"],"type":"lineto"}}}}})")
        .arg(guid).toUtf8();
    ZipWriter zip;
    return zip.open(path) && zip.addBytes(QStringLiteral("json_data.txt"), json) && zip.close();
}

// The demo publisher's guid of an issue key.
QString demoGuid(const QString& key) {
    const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(urlNamespace, QByteArray("https://kelbrin.example/demo/") + key.toUtf8())
        .toString(QUuid::WithoutBraces);
}
}  // namespace

class TstShellInstance : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QProcess>> m_readers;
    QHash<QProcess*, QByteArray> m_logs;

    QString storage() const { return m_dir->filePath("data/Kelbrin/Kelbrin"); }
    QString work() const { return m_dir->filePath("work"); }

    void writeAccount(const QString& host) {
        QFile source(qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app/assets/Account.xml");
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray xml = source.readAll();
        xml.replace("http://127.0.0.1:8470", host.toUtf8());
        QFile account(m_dir->filePath("Account.xml"));
        QVERIFY(account.open(QIODevice::WriteOnly));
        account.write(xml);
    }

    // The reader runs in the home folder; later starts in the work folder,
    // where the annotation files lie.
    QProcess* startReader(const QStringList& arguments, const QString& folder = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir->filePath("home"));
        env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
        env.insert("XDG_CACHE_HOME", m_dir->filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", m_dir->filePath("run"));
        env.insert("KELBRIN_ACCOUNT_FILE", m_dir->filePath("Account.xml"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(folder.isEmpty() ? m_dir->filePath("home") : folder);
        QProcess* p = process.get();
        connect(p, &QProcess::readyReadStandardError, this, [this, p] { m_logs[p] += p->readAllStandardError(); });
        p->setProgram(QStringLiteral(KELBRIN_BINARY));
        p->setArguments(arguments);
        p->start();
        m_readers.push_back(std::move(process));
        return p;
    }

    QString log(QProcess* p) { return QString::fromUtf8(m_logs.value(p)); }

    // The reader holds the folder: its lock is taken and its socket listens.
    bool isPrimary() const {
        return QFile::exists(storage() + "/instance.lock") &&
               QFile::exists(SingleInstanceGuard::serverNameFor(storage()));
    }

private slots:
    void initTestCase() {
        // The socket's name as the reader computes it.
        QCoreApplication::setApplicationName("Kelbrin");
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        for (const char* sub : {"home", "data", "config", "cache", "run", "work"}) QDir().mkpath(m_dir->filePath(sub));
        QFile::setPermissions(m_dir->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->filePath("run")));
        // No server answers here: the configuration fails, sharing stays off.
        writeAccount("http://127.0.0.1:18601");
    }
    void cleanup() {
        for (auto& p : m_readers) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        if (QTest::currentTestFailed())
            for (auto& p : m_readers) qWarning().noquote() << "reader log:\n" << log(p.get()).right(4000);
        m_readers.clear();
        m_logs.clear();
    }

    void aLaterStartHandsItsFileToTheRunningReader_data() {
        QTest::addColumn<bool>("publisher");
        QTest::addColumn<QString>("outcome");  // what the running reader logs
        QTest::newRow("sharing off") << false << "annotation sharing is off; the opened file is not imported";
        QTest::newRow("demo publisher") << true << "imported 1 strokes and 0 labels";
    }
    void aLaterStartHandsItsFileToTheRunningReader() {
        QFETCH(bool, publisher);
        QFETCH(QString, outcome);
        DemoPublisher demo;
        if (publisher) {
            QVERIFY2(demo.start(), qPrintable(demo.errorString()));
            writeAccount(demo.baseUrl().toString(QUrl::StripTrailingSlash));
        }
        QVERIFY(writeAnnotationFile(work() + "/Morning.kelbrinann", demoGuid("tagblatt-2026-12-24")));
        QProcess* running = startReader({});
        QTRY_VERIFY_WITH_TIMEOUT(isPrimary(), 60000);
        if (publisher) QTRY_VERIFY_WITH_TIMEOUT(log(running).contains("total pubs"), 60000);

        // A relative path: the later start runs in another folder than the reader.
        QProcess* later = startReader({"Morning.kelbrinann"}, work());
        QVERIFY(later->waitForFinished(60000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log(running).contains(outcome), 60000);
        QCOMPARE(log(running).count(outcome), 1);
        QCOMPARE(running->state(), QProcess::Running);
    }

    void aReaderStartedWithTheFileSaysWhatBecameOfIt() {
        QVERIFY(writeAnnotationFile(work() + "/Morning.kelbrinann", demoGuid("tagblatt-2026-12-24")));
        QProcess* reader = startReader({work() + "/Morning.kelbrinann"});
        QTRY_VERIFY_WITH_TIMEOUT(log(reader).contains("annotation sharing is off; the opened file is not imported"),
                                 60000);
    }

    void aKilledReaderDoesNotBlockTheNextStart() {
        QProcess* first = startReader({});
        QTRY_VERIFY_WITH_TIMEOUT(isPrimary(), 60000);
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(10000));
        QVERIFY(isPrimary());  // its lock and socket are left behind

        QProcess* next = startReader({});
        QVERIFY(writeAnnotationFile(work() + "/Morning.kelbrinann", demoGuid("tagblatt-2026-12-24")));
        QTRY_VERIFY_WITH_TIMEOUT(log(next).contains("total pubs") || next->state() == QProcess::NotRunning, 60000);
        QCOMPARE(next->state(), QProcess::Running);
        QProcess* later = startReader({"Morning.kelbrinann"}, work());
        QVERIFY(later->waitForFinished(60000));
        QCOMPARE(later->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log(next).contains("annotation sharing is off; the opened file is not imported"),
                                 60000);
    }
};

QTEST_GUILESS_MAIN(TstShellInstance)
#include "tst_shell_instance.moc"
