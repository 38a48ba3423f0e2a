/*
 * Runs the diagnostics as a chain of asynchronous steps that build up one shared report.
 * startTest() enters step 0, which waits for the server monitors; judgeStepZero() then either ends
 * the run or starts test 1. From there runTest() sends a request and onAnswer() judges it and
 * starts the next test, until finishRun() adds the device data, mails the report and emits done().
 * Each delayed callback carries the run number it was made with and does nothing when m_run has
 * moved on, so starting or cancelling needs no clean-up of timers or monitor callbacks.
 */
#include "readerlibrary/utils/diagnostics/DiagnosticsTest.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/push/GCMService.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

namespace {
const QString TAG = QStringLiteral("DiagnosticsTest");
constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;

// The JSON answer's member "error" compared loosely with false: false, 0,
// "0" and "" pass; a missing member, null and true fail.
bool errorIsFalse(const QByteArray& body) {
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &e);
    // An answer that is not JSON, or whose top level is not an object, fails the test.
    if (e.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonValue v = doc.object().value(QLatin1String("error"));
    if (v.isBool()) return !v.toBool();
    if (v.isDouble()) return v.toDouble() == 0;
    if (v.isString()) {
        // Text is judged by its number: " 0 " and "0.0" pass, while "1" and "false" fail, the
        // latter because it is no number.
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d == 0;
    }
    return false;
}
}  // namespace

const QStringList& DiagnosticsTest::testNames() {
    // The position in this list is the test number that the constructor, runTest() and onAnswer()
    // compare with, so reordering or inserting a name means changing those numbers too.
    static const QStringList names{
        QStringLiteral("Server Reachability"), QStringLiteral("Pub Server Ready Test"),
        QStringLiteral("Pub Database Ready Test"), QStringLiteral("CDN Download Test"),
        QStringLiteral("Folario Hub Ready Test")};
    return names;
}

QString DiagnosticsTest::accountServerBase() {
    QString host = AP::i()->host.trimmed();
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

QString DiagnosticsTest::accountProbeAddress() {
    // The portal is used only with a host and an http or https scheme; otherwise the server's root
    // is probed. The result is empty when neither is set.
    const QUrl portal(AP::i()->portalUrl.get().trimmed());
    if (portal.isValid() && !portal.host().isEmpty() &&
        (portal.scheme() == QLatin1String("http") || portal.scheme() == QLatin1String("https")))
        return portal.toString();
    const QString host = accountServerBase();
    return host.isEmpty() ? QString() : host + QLatin1Char('/');
}

DiagnosticsTest::DiagnosticsTest(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    // The fallback is resolved once, here. A host that changes later reaches the general monitor
    // in stepZero(), but not the addresses of tests 1, 2 and 4.
    if (m_settings.shopServerBase.isEmpty()) m_settings.shopServerBase = accountServerBase();
    if (m_settings.hubServerBase.isEmpty()) m_settings.hubServerBase = accountServerBase();
    const QStringList& names = testNames();
    for (int i = 0; i < names.size(); ++i) {
        Line l;
        l.testName = names.at(i);
        // The report uses both names: testName in the lines for start and finish, shownName ("Test
        // 1" to "Test 4") above the results.
        l.shownName = i == 0 ? names.at(i) : QStringLiteral("Test %1").arg(i);
        if (i == 1)
            l.pathName = m_settings.shopServerBase + QStringLiteral("/zen-cart/bxplugin/readytest.php");
        if (i == 2)
            l.pathName = m_settings.shopServerBase + QStringLiteral("/zen-cart/bxplugin/sqlreadytest.php");
        if (i == 3) l.pathName = AP::i()->content_server_download_test_url;
        if (i == 4) l.pathName = m_settings.hubServerBase + QStringLiteral("/test");
        m_lines.append(l);
    }
}

DiagnosticsTest::~DiagnosticsTest() = default;

QString DiagnosticsTest::now() {
    // "Sat Dec 26 21:51:20 GMT+0100 2026"
    const QDateTime t = QDateTime::currentDateTime();
    // Minutes east of UTC. The sign is written separately and the parts come from the absolute
    // value: -12600 seconds is -210 minutes, which gives "GMT-0330".
    const int offset = t.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("GMT%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names English whatever the system language is.
    return QLocale::c().toString(t, QStringLiteral("ddd MMM d HH:mm:ss ")) + zone +
           QLocale::c().toString(t, QStringLiteral(" yyyy"));
}

void DiagnosticsTest::setStatus(int index, Status s) {
    m_lines[index].status = s;
    emit lineChanged(index, s);
}

void DiagnosticsTest::startTest() {
    ++m_run;  // answers of earlier runs are ignored from now on
    // The run number is raised before this call, so an answer that the abort itself brings about
    // already counts as old.
    if (m_request) m_request->abort();
    m_continue = true;
    m_index = 0;
    m_report = now() + QStringLiteral(" - Starting Diagnostic Test\n");
    for (int i = 0; i < m_lines.size(); ++i) setStatus(i, Reset);
    stepZero(m_run);
}

// Line states and the report stay as they were at this moment, and done() is not emitted.
void DiagnosticsTest::cancelTest() {
    m_continue = false;
    ++m_run;
    if (m_request) m_request->abort();
}

void DiagnosticsTest::stepZero(quint64 run) {
    if (!m_continue) return;
    setStatus(0, Running);
    AP* ap = AP::i();
    // Without a public probe address the general check is the account's own
    // server, as the account and the app properties name it now.
    if (BaseReachability* general = ap->reachability.get(); general && AP::publicProbeUrl().isEmpty())
        general->server = accountProbeAddress();
    const QList<BaseReachability*> monitors{ap->reachability.get(), ap->pubServerReachability.get(),
                                            ap->cdnReachability.get()};
    m_pendingMonitors = 0;
    // Each monitor is tested now; step 0 waits for its first result.
    for (BaseReachability* m : monitors) {
        if (!m) continue;
        m->testConnectivity();
        if (!m->testing.get()) continue;  // no address: judged at once
        // Only monitors still testing are counted. If one of three has no address, the count
        // starts at 2 and the second result triggers the judgement.
        ++m_pendingMonitors;
        m->onlineStatusChanged.addOnce(
            [this, run] {
                // A count of 0 means step 0 was already judged, so a result arriving after the
                // timeout must not judge it again.
                if (run != m_run || m_pendingMonitors <= 0) return;
                if (--m_pendingMonitors == 0) judgeStepZero(run);
            },
            this);
    }
    // No callback would ever come in this case, so the judgement is made directly.
    if (m_pendingMonitors == 0) {
        judgeStepZero(run);
        return;
    }
    // The timer is not stopped when the results come in time; the run number and the count tell it
    // that nothing is left to do.
    QTimer::singleShot(m_settings.reachabilityTimeoutMs, this, [this, run] {
        if (run != m_run || m_pendingMonitors <= 0) return;
        Log::warn(TAG, QStringLiteral("Not every server monitor answered in time"));
        // Clearing the count shuts out late results. A monitor that has not answered is judged by
        // the online state it holds now.
        m_pendingMonitors = 0;
        judgeStepZero(run);
    });
}

void DiagnosticsTest::judgeStepZero(quint64 run) {
    if (run != m_run || !m_continue) return;
    AP* ap = AP::i();
    // A monitor that does not exist counts as offline and so fails step 0.
    auto online = [](BaseReachability* m) { return m && m->isOnline.get(); };
    const bool general = online(ap->reachability.get());
    const bool pub = online(ap->pubServerReachability.get());
    const bool hub = true;
    const bool cdn = online(ap->cdnReachability.get());
    auto word = [](bool up) {
        return up ? QStringLiteral("Reachable\n") : QStringLiteral("Not Reachable\n");
    };
    m_report += QStringLiteral("Status for internet: ") + word(general);
    m_report += QStringLiteral("Status for pub server: ") + word(pub);
    m_report += QStringLiteral("Status for folarioHub: ") + word(hub);
    m_report += QStringLiteral("Status for CDN: ") + word(cdn) + QLatin1Char('\n');
    if (general && pub && hub && cdn) {
        setStatus(0, Passed);
        runTest(1);
        return;
    }
    // A failed step 0 ends the run without tests 1 to 4, since they need the same servers. The
    // report is still completed and mailed, and running() is already false when done() is emitted.
    setStatus(0, Failed);
    m_continue = false;
    appendDeviceData();
    mailReport();
    emit done();
}

void DiagnosticsTest::runTest(int n) {
    if (!m_continue) return;
    m_index = n;
    setStatus(n, Running);
    const Line& line = m_lines.at(n);
    m_report += now() + QStringLiteral(" - Starting ") + line.testName + QLatin1Char('\n');
    const QUrl url(line.pathName.value_or(QString()));
    if (!line.pathName || line.pathName->isEmpty() || !url.isValid() ||
        !(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        Log::warn(TAG, QStringLiteral("Unable to load URL: ") +
                           (line.pathName ? *line.pathName : QStringLiteral("none")));
        // A missing or unusable address becomes a made-up network failure that takes the normal
        // path through onAnswer(), so the line turns Failed and the run goes on. The zero timer
        // lets runTest() return first, and the run number covers a cancel in between.
        HttpResult none;
        none.failure = HttpResult::Failure::Network;
        none.errorText = QStringLiteral("no address");
        const quint64 run = m_run;
        QTimer::singleShot(0, this, [this, run, n, none] { onAnswer(run, n, none); });
        return;
    }
    // One request object serves all tests and runs. With the default settings it gets an idle
    // timeout of 30 seconds and a deadline of 60.
    if (!m_request) {
        m_request = new HttpRequest(this);
        m_request->setIdleTimeout(m_settings.requestTimeoutMs);
        m_request->setDeadline(m_settings.requestTimeoutMs * 2);
        m_request->setMaxBodySize(MAX_ANSWER_BYTES);
    }
    // Drops the previous test's connection. Without this the old lambda would fire as well, and
    // its run number still matches, so the answer to test 2 would also be judged as test 1.
    m_request->disconnect(this);
    const quint64 run = m_run;
    connect(m_request, &HttpRequest::finished, this,
            [this, run, n](const HttpResult& r) { onAnswer(run, n, r); });
    m_request->get(url);
}

void DiagnosticsTest::onAnswer(quint64 run, int n, const HttpResult& r) {
    if (run != m_run || !m_continue) return;  // an ended run's late answer
    const bool answered = r.failure == HttpResult::Failure::None;
    bool pass = false;
    // Only status 200 can pass. The download test accepts any body that is not empty, while the
    // others need JSON whose "error" is false, such as {"error":0}.
    if (answered && r.status == 200) pass = n == 3 ? !r.body.isEmpty() : errorIsFalse(r.body);
    if (!answered) Log::warn(TAG, QStringLiteral("Unable to load URL: ") + r.errorText);
    setStatus(n, pass ? Passed : Failed);
    const Line& line = m_lines.at(n);
    m_report += now() + QStringLiteral(" - Finished ") + line.testName + QLatin1Char('\n');
    const QString url = r.url.isEmpty() ? QStringLiteral("undefined") : r.url.toString();
    const QString status = r.status > 0 ? QString::number(r.status) : QStringLiteral("undefined");
    m_report += line.shownName + QStringLiteral(" results:\n") + QStringLiteral("url: ") + url +
                QLatin1Char('\n') + QStringLiteral("Response Message: ") + status + QLatin1Char('\n');
    if (answered)
        m_report += QStringLiteral("Response String: ") + r.text() + QStringLiteral("\n\n");
    else
        m_report += QStringLiteral(" Response String: \n\n");
    // After test 4 this is 5, one past the last line, so currentTestIndex() is not always a valid
    // index into lines().
    m_index = n + 1;
    // A slot on lineChanged may have called cancelTest() during setStatus() above; the next test
    // must not start then.
    if (!m_continue) return;
    // A failed test does not stop the run: the next one starts whatever the result was.
    if (n < 4)
        runTest(n + 1);
    else
        finishRun();
}

// The device data has to be appended before mailing, because mailReport() puts the report text
// into the request bodies straight away.
void DiagnosticsTest::finishRun() {
    m_continue = false;
    appendDeviceData();
    mailReport();
    emit done();
}

void DiagnosticsTest::appendDeviceData() {
    AP* ap = AP::i();
    const bool push =
        Runtime::isAndroid() && ap->cm && ap->cm->theID().has_value() && !ap->cm->theID()->isEmpty();
    const QVariant sent = LocalStore::named(AP::RZSTORE)->value(AP::KEY_TOKEN_SENT);
    // Only a stored boolean true counts; a missing value or the text "true" is reported as NO.
    const bool registered = sent.typeId() == QMetaType::Bool && sent.toBool();
    m_report += QStringLiteral("Is push enabled? ") + (push ? QStringLiteral("YES") : QStringLiteral("NO")) +
                QStringLiteral("\n\n");
    m_report += QStringLiteral("Is device registered with FolarioHub? ") +
                (registered ? QStringLiteral("YES") : QStringLiteral("NO")) + QStringLiteral("\n\n");
    m_report += QStringLiteral("Device name: ") +
                (ap->deviceName.isNull() ? QStringLiteral("null") : ap->deviceName) + QStringLiteral("\n\n");
    m_report += QStringLiteral("OSVersion: ") + ap->osNameAndVersion + QStringLiteral("\n\n");
}

QStringList DiagnosticsTest::mailAddresses() {
    QStringList out;
    int skipped = 0;
    for (const QString& a : AP::i()->diagnosticEmails) {
        if (a.trimmed().isEmpty()) continue;
        // Blank entries take up no place: of 12 filled addresses the first 10 are kept and 2 are
        // counted as skipped.
        if (out.size() < MAX_MAIL_ADDRESSES)
            out.append(a.trimmed());
        else
            ++skipped;
    }
    // The list comes from the server: a long one must not turn one report
    // into a mass mailing.
    if (skipped > 0)
        Log::warn(TAG, QStringLiteral("%1 further diagnostics addresses skipped: a report goes to at most %2")
                           .arg(skipped)
                           .arg(MAX_MAIL_ADDRESSES));
    return out;
}

void DiagnosticsTest::mailReport() {
    const QStringList addresses = mailAddresses();
    if (addresses.isEmpty()) return;
    // The file name is appended directly, so serverString has to end with a slash.
    const QUrl url(AP::i()->serverString + QStringLiteral("smtpmail.php"));
    for (const QString& address : addresses) {
        // An address skipped here gets a log entry but no mailAnswered signal.
        if (!url.isValid() || url.scheme().isEmpty()) {
            Log::warn(TAG, QStringLiteral("Unable to load URL: ") + url.toString());
            continue;
        }
        // Each address has its own request, separate from m_request, so that starting or
        // cancelling a run does not abort mails under way.
        auto* r = new HttpRequest(this);
        r->setIdleTimeout(m_settings.requestTimeoutMs);
        r->setMaxBodySize(MAX_ANSWER_BYTES);
        connect(r, &HttpRequest::finished, this, [this, r, address](const HttpResult& res) {
            if (res.failure == HttpResult::Failure::None)
                Log::info(TAG, QStringLiteral("Mail to ") + address + QStringLiteral(": ") + res.text());
            else
                Log::warn(TAG,
                          QStringLiteral("Mail to ") + address + QStringLiteral(" failed: ") + res.errorText);
            emit mailAnswered(address, res.status);
            // The request is still emitting its signal here, so it must be deleted later and not
            // at once.
            r->deleteLater();
        });
        r->post(
            url,
            HttpRequest::formBody({{QStringLiteral("report"), m_report}, {QStringLiteral("email"), address}}),
            {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
}
