#pragma once
// The diagnostics run: five tests in a fixed order (server reachability, the
// shop server's two ready tests, the content server's download test, the
// hub's ready test), one line state per test, and a plain-text report with a
// few facts about the device, mailed through the server's "smtpmail.php" to
// every address of the app property diagnostic_email_list.
//
//   DiagnosticsTest test;              // the lines follow lineChanged
//   connect(&test, &DiagnosticsTest::done, ...);
//   test.startTest();
//
// Step 0 starts the three server monitors and waits for their first results
// (at most reachabilityTimeoutMs) before it judges them. A cancelled run
// mails nothing, and answers that arrive after its end are ignored, also
// when a new run has started since. UI thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class HttpRequest;
struct HttpResult;

struct DiagnosticsSettings {
    // Base addresses of the reference shop server (tests 1 and 2) and the
    // hub server (test 4). Empty: the account's server (`host` of AP, as the
    // account file and the app properties leave it).
    QString shopServerBase;
    QString hubServerBase;
    int reachabilityTimeoutMs = 10000;
    int requestTimeoutMs = 30000;
};

class DiagnosticsTest : public QObject {
    Q_OBJECT
public:
    static inline const QString DIAGNOSTICTESTDONE = QStringLiteral("DIAGNOSTICTESTDONE");
    enum Status { Reset = -1, Failed = 0, Running = 1, Passed = 2 };

    using Settings = DiagnosticsSettings;

    // One status line.
    struct Line {
        QString testName;
        QString shownName;
        std::optional<QString> pathName;  // none for the first test
        Status status = Reset;
    };

    // The lines and their addresses are made here, once.
    explicit DiagnosticsTest(const Settings& settings = {}, QObject* parent = nullptr);
    ~DiagnosticsTest() override;

    static const QStringList& testNames();
    const QList<Line>& lines() const { return m_lines; }
    bool running() const { return m_continue; }
    int currentTestIndex() const { return m_index; }
    const QString& detailedString() const { return m_report; }

    void startTest();
    void cancelTest();

    // A report goes to at most this many addresses.
    static constexpr int MAX_MAIL_ADDRESSES = 10;
    // The addresses of diagnostic_email_list, trimmed, without empty ones,
    // the first MAX_MAIL_ADDRESSES of them; the rest are logged as skipped.
    static QStringList mailAddresses();
    // The account's server without a final slash: the base of tests 1, 2
    // and 4 when the settings name none.
    static QString accountServerBase();
    // What the general monitor watches when no public probe address is set:
    // the account's portal when it is a web address, else its server.
    static QString accountProbeAddress();

signals:
    void lineChanged(int index, DiagnosticsTest::Status status);
    // A run ended by itself (not by cancel); the report is being mailed.
    void done();
    void mailAnswered(const QString& address, int status);

private:
    void setStatus(int index, Status s);
    void stepZero(quint64 run);
    void judgeStepZero(quint64 run);
    void runTest(int n);
    void onAnswer(quint64 run, int n, const HttpResult& r);
    void finishRun();
    void appendDeviceData();
    void mailReport();
    static QString now();

    Settings m_settings;
    QList<Line> m_lines;
    QString m_report;
    bool m_continue = false;
    int m_index = 0;
    quint64 m_run = 0;
    int m_pendingMonitors = 0;
    QPointer<HttpRequest> m_request;
};
