/*
 * Puts the process into a known state for one case and lets the case read what was logged. Fixture
 * first clears the static state of the shell classes, then points Runtime at the source assets and
 * at a temporary folder, and last writes an account file and publishes its path in the
 * environment. LogRecorder sits in front of Qt's message handler while it lives and passes each
 * message on to the handler before it. Both change state that the whole process shares, so a case
 * builds them before the code it checks.
 */
#pragma once
// Helpers of the shell tests: a fresh storage folder and account file per
// case, the assets of the source tree, and a log recorder.
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/ResourceManager.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "platform/ui/ViewTransition.h"
#include "platform/ui/PopUpManager.h"
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace ShellTest {

inline QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
inline QString buildDir() { return qEnvironmentVariable("READER_BUILD_DIR"); }

// Log lines written while a recorder lives.
class LogRecorder {
public:
    LogRecorder() {
        // Qt's message handler is a plain function pointer without user data, so it finds the
        // recorder through this static. Only one recorder may live at a time: a second would get
        // this same handler as its predecessor and call itself without end.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&handler);
        s_previous = m_previous;
    }
    ~LogRecorder() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }
    // Counts lines, not hits: a line that holds the text twice counts once. The match is
    // case-sensitive.
    int count(const QString& text) const {
        int n = 0;
        for (const QString& l : m_lines) n += l.contains(text) ? 1 : 0;
        return n;
    }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType t, const QMessageLogContext& c, const QString& m) {
        if (s_lines) s_lines->append(m);
        if (s_previous) s_previous(t, c, m);
    }
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QtMessageHandler m_previous;
    QStringList m_lines;
};

// A fresh world for one case: storage, account file, assets of the source tree.
class Fixture {
public:
    explicit Fixture(const QString& colorTheme = QStringLiteral("dark"), const QString& brand = QStringLiteral("0x3498DB")) {
        AppEventHandler::resetForTests();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        Runtime::resetForTests();
        C::resetForTests();
        RM::resetForTests();
        AnalyticsEvent::resetForTests();
        ViewTransition::setDefaultDuration(0);
        Runtime::setApplicationDirectory(sourceDir() + QStringLiteral("/src/app"));
        Runtime::setStorageDirectory(storage.path());
        Runtime::setLanguages({QStringLiteral("en-US")});
        account = storage.filePath(QStringLiteral("Account.xml"));
        QFile f(account);
        f.open(QIODevice::WriteOnly);
        // The two-value arg fills both markers in one pass, so a percent sign in a value is not
        // taken for a marker. Values go in without XML escaping and must not hold markup
        // characters.
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<account>\n"
                               "  <customer>Kelbrin</customer>\n"
                               "  <bxpluginPath>http://127.0.0.1:9/</bxpluginPath>\n"
                               "  <colorTheme>%1</colorTheme>\n  <brandColor>%2</brandColor>\n</account>\n")
                    .arg(colorTheme, brand)
                    .toUtf8());
        f.close();
        qputenv("KELBRIN_ACCOUNT_FILE", account.toUtf8());
    }
    ~Fixture() {
        // Runs before the members go, so the storage folder still exists while the popups are
        // taken down.
        PopUpManager::removeAll();
        AppEventHandler::resetForTests();
    }
    QTemporaryDir storage;
    QString account;
};

}  // namespace ShellTest
