// `cmake --install` into a fresh prefix lays the reader down as a desktop
// expects it: the command, the program beside its helper and assets, a
// desktop entry that desktop-file-validate accepts and that opens the
// annotation file's MIME type, and a shared-mime-info package whose glob is
// the extension the account gives exported files. The installed program runs
// from its link and hands a later start's file to the running one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A file that can't be opened gives a null string, which callers see as empty text, so a missing
// file shows up as a failed content check and not as an error here.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
QString buildDir() { return qEnvironmentVariable("READER_BUILD_DIR"); }

// The extension of exported annotation files, as the shipped account sets it.
QString sharingExtension() {
    // The group stops at the next tag. Without a match, or when the account file can't be read,
    // the result is empty; the MIME test checks for that first, since its expected glob would
    // otherwise shrink to "*.".
    const QRegularExpression tag("<annotationSharingExtension>([^<]*)</annotationSharingExtension>");
    return tag.match(readText(sourceDir() + "/src/app/assets/Account.xml")).captured(1);
}

// The value of a key of the desktop entry's main group.
QString desktopValue(const QString& entry, const QString& key) {
    // The whole text is searched and the first line that starts with key= wins, so the main group
    // has to come first in the entry. MultilineOption lets ^ and $ match at each line.
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=(.*)$", QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}
}  // namespace

// The slots share one installed tree: initTestCase runs first and fills m_prefix, and if it fails
// Qt Test runs none of the others. The tree goes away with m_dir.
class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_prefix;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_prefix = m_dir.filePath("prefix");
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND), {"--install", buildDir(), "--prefix", m_prefix});
        QVERIFY(install.waitForFinished(120000));
        // Both channels are merged above, so the last 3000 bytes also hold what cmake wrote to its
        // error output.
        QVERIFY2(install.exitCode() == 0, install.readAll().right(3000).constData());
    }

    void theProgramLiesBesideItsHelperAndAssets() {
        const QFileInfo command(m_prefix + "/bin/kelbrin");
        QVERIFY(command.isSymLink());
        const QFileInfo program(command.canonicalFilePath());
        // Both sides are canonical paths, because the temporary folder may itself be reached
        // through a link and a plain text comparison would then fail.
        QCOMPARE(program.absolutePath(), QFileInfo(m_prefix + "/lib/kelbrin").canonicalFilePath());
        QVERIFY(program.isExecutable());
        QVERIFY(QFileInfo(program.absolutePath() + "/kelbrin-preview-worker").isExecutable());
        QVERIFY(QFileInfo::exists(program.absolutePath() + "/assets/Account.xml"));
        QVERIFY(QFileInfo::exists(program.absolutePath() + "/assets/LocalizedStrings/en_US/LocalizedStrings.properties"));
        QVERIFY(QFileInfo::exists(program.absolutePath() + "/assets/LocalizedStrings/de_DE/LocalizedStrings.properties"));
    }

    void theDesktopEntryOpensAnnotationFiles() {
        const QString path = m_prefix + "/share/applications/kelbrin.desktop";
        const QString entry = readText(path);
        QVERIFY(!entry.isEmpty());
        QCOMPARE(desktopValue(entry, "Type"), QString("Application"));
        QCOMPARE(desktopValue(entry, "Exec"), QString("kelbrin %f"));
        // Splitting at the semicolons compares whole type names, so a longer name that merely
        // contains this one doesn't pass.
        QVERIFY(desktopValue(entry, "MimeType").split(';').contains("application/x-kelbrin-annotations"));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // QSKIP leaves the function at once, so the checks that need no tool stand above it and
        // still count.
        if (validator.isEmpty()) QSKIP("desktop-file-validate is not installed (scripts/install-deps installs it)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {path});
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    void theMimeTypeIsTheExportedFilesExtension() {
        const QString extension = sharingExtension();
        QVERIFY(!extension.isEmpty());
        const QString package = m_prefix + "/share/mime/packages/kelbrin-annotations.xml";
        QVERIFY(QFileInfo::exists(package));
        // Read by the freedesktop tool itself, as a desktop would after installing.
        const QString updater = QStandardPaths::findExecutable("update-mime-database");
        if (updater.isEmpty()) QSKIP("update-mime-database is not installed");
        const QString mime = m_dir.filePath("mime");
        QDir().mkpath(mime + "/packages");
        // The package goes into a scratch database inside m_dir, so the updater rewrites neither
        // the installed tree nor the user's own MIME data.
        QVERIFY(QFile::copy(package, mime + "/packages/kelbrin-annotations.xml"));
        QProcess update;
        update.setProcessChannelMode(QProcess::MergedChannels);
        update.start(updater, {mime});
        QVERIFY(update.waitForFinished(30000));
        QVERIFY2(update.exitCode() == 0, update.readAll().constData());
        // A globs2 line reads weight:type:glob, and 50 is the default weight. Comparing whole
        // lines means that an extension with extra letters at its end doesn't match.
        QVERIFY(readText(mime + "/globs2").split('\n').contains(
            QString("50:application/x-kelbrin-annotations:*.%1").arg(extension)));
        QVERIFY(readText(mime + "/subclasses").contains("application/x-kelbrin-annotations application/zip"));
    }

    void theInstalledProgramHandsALaterStartsFileOver() {
        QTemporaryDir home;
        QDir().mkpath(home.filePath("run"));
        // A runtime directory is expected to be open to its owner alone, which is mode 0700.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both starts get this same environment, so they share one data and runtime folder, and
        // the user's real profile and any reader running there stay out of the test.
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.remove("KELBRIN_ACCOUNT_FILE");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess running;
        running.setProcessEnvironment(env);
        running.setProcessChannelMode(QProcess::MergedChannels);
        running.start(m_prefix + "/bin/kelbrin", {});
        const QString lock = home.filePath("data/Kelbrin/Kelbrin/instance.lock");
        // The wait also ends when the process dies, so a crash at startup fails on the next line
        // at once and not after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock) || running.state() == QProcess::NotRunning, 60000);
        QCOMPARE(running.state(), QProcess::Running);

        QProcess later;
        later.setProcessEnvironment(env);
        // Only the path is passed and no such file is created. The test looks at the second
        // start's exit code and at the first one still running.
        later.start(m_prefix + "/bin/kelbrin", {home.filePath("Morning." + sharingExtension())});
        QVERIFY(later.waitForFinished(60000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        // Waiting for the end of the process lets its remaining output arrive before it is read
        // below.
        running.waitForFinished(10000);
        // The installed program found the account file among its assets.
        QVERIFY(!QString::fromUtf8(running.readAll()).contains("No Account.xml found"));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
