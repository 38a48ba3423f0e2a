/*
 * Runs the demo publisher, a Python HTTP server, as a child process for tests and talks to it over
 * loopback. start() launches the script and learns the port from its standard output; the URL
 * builders and control requests then depend on that port, which stop() resets to 0. Fault setup,
 * catalogue changes and log queries all go through control(), which returns a null byte array on
 * failure and leaves the reason in m_error. Installing an issue is separate: it runs another
 * script against the data directory and needs no running server.
 */
#include "DemoPublisher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

QString faultKindName(DemoPublisher::FaultKind kind)
{
    switch (kind) {
    case DemoPublisher::FaultKind::Status: return QStringLiteral("status");
    case DemoPublisher::FaultKind::CloseMidBody: return QStringLiteral("close");
    case DemoPublisher::FaultKind::Truncate: return QStringLiteral("truncate");
    case DemoPublisher::FaultKind::Damage: return QStringLiteral("damage");
    case DemoPublisher::FaultKind::Hang: return QStringLiteral("hang");
    case DemoPublisher::FaultKind::Stall: return QStringLiteral("stall");
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // that check enum switches can warn when a new kind is not handled.
    return QStringLiteral("status");
}

QJsonArray arrayFrom(const QByteArray &body)
{
    // A null or unparsable body becomes an empty array, so callers can't tell a failed request
    // from an empty log by the result alone.
    return QJsonDocument::fromJson(body).array();
}

} // namespace

DemoPublisher::DemoPublisher(QObject *parent) : QObject(parent) {}

DemoPublisher::~DemoPublisher()
{
    stop();
}

QString DemoPublisher::toolDir()
{
    // The environment variable takes precedence over the path compiled into the binary, so a built
    // test can run against another source tree.
    const QString fromEnv = qEnvironmentVariable("READER_SOURCE_DIR");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).filePath(QStringLiteral("tools/demo-publisher"));
    return QStringLiteral(DEMO_PUBLISHER_TOOL_DIR);
}

QString DemoPublisher::defaultDataDir()
{
    const QString fromEnv = qEnvironmentVariable("READER_BUILD_DIR");
    const QString buildDir = fromEnv.isEmpty() ? QStringLiteral(DEMO_PUBLISHER_BUILD_DIR) : fromEnv;
    return QDir(buildDir).filePath(QStringLiteral("demo-data"));
}

QString DemoPublisher::largeDataDir()
{
    // The suffix extends the directory name itself, giving a sibling such as
    // /build/demo-data-large beside /build/demo-data.
    return defaultDataDir() + QStringLiteral("-large");
}

QJsonObject DemoPublisher::settings()
{
    QFile file(QDir(toolDir()).filePath(QStringLiteral("demo-settings.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or malformed file gives an empty object, so lookups on it yield empty strings
    // instead of an error.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool DemoPublisher::start(const QString &dataDir, int timeoutMs)
{
    // A restart must end the previous child first, because m_process can run only one program at a
    // time.
    stop();
    m_error.clear();
    m_dataDir = dataDir.isEmpty() ? defaultDataDir() : dataDir;

    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    // Port 0 lets the system pick a free port, so parallel test runs don't collide. The real
    // number is read back below.
    QStringList arguments{QDir(toolDir()).filePath(QStringLiteral("publisher.py")),
                          QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--data"), m_dataDir};
    // The flag doesn't alter m_dataDir, so the directory is still the argument or the default
    // chosen above.
    if (m_largeEdition)
        arguments << QStringLiteral("--large");
    m_process.setArguments(arguments);
    // Packing progress and server errors go to the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start the demo publisher: ") + m_process.errorString();
        return false;
    }

    static const QRegularExpression listening(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    while (timer.elapsed() < timeoutMs) {
        if (m_process.canReadLine()) {
            line = m_process.readLine().trimmed();
            const auto match = listening.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                m_port = match.captured(1).toUShort();
                return true;
            }
            continue;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
        // Waiting in short slices lets the loop notice an early exit or the overall timeout soon.
        m_process.waitForReadyRead(200);
    }
    // The message has to be built before stop(), which would end a live process and make a timeout
    // look like an exit.
    m_error = m_process.state() == QProcess::NotRunning
                  ? QStringLiteral("the demo publisher exited with code %1").arg(m_process.exitCode())
                  : QStringLiteral("the demo publisher did not start listening in time");
    stop();
    return false;
}

void DemoPublisher::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The child gets five seconds to end by itself before it is killed, so a stop can block
        // for about seven seconds.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    m_port = 0;
}

bool DemoPublisher::isRunning() const
{
    // Both conditions matter: a started process has no usable port until its listening line is
    // read, and a port may outlive a process that has exited.
    return m_process.state() == QProcess::Running && m_port != 0;
}

QUrl DemoPublisher::baseUrl() const
{
    // The trailing slash makes relative paths resolve against the root; the zone test chops it off
    // to form its host value.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl DemoPublisher::url(const QString &relativePath) const
{
    return baseUrl().resolved(QUrl(relativePath));
}

QUrl DemoPublisher::publistUrl(const QString &username, const QString &password) const
{
    const QJsonObject demo = settings();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appID"), demo.value(QStringLiteral("appStoreID")).toString());
    query.addQueryItem(QStringLiteral("isGoogle"), QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("appVersion"), QStringLiteral("1.0.0"));
    // An empty user name or password selects the demo account's value, so a blank one can't be
    // sent through this method.
    query.addQueryItem(QStringLiteral("username"),
                       username.isEmpty() ? demo.value(QStringLiteral("accountName")).toString() : username);
    query.addQueryItem(QStringLiteral("password"),
                       password.isEmpty() ? demo.value(QStringLiteral("accountPassword")).toString() : password);
    QUrl result = url(QStringLiteral("getPublications.php"));
    result.setQuery(query);
    return result;
}

bool DemoPublisher::setFault(const Fault &fault)
{
    QJsonObject json{{QStringLiteral("kind"), faultKindName(fault.kind)},
                     {QStringLiteral("path"), fault.path},
                     {QStringLiteral("times"), fault.times},
                     {QStringLiteral("status"), fault.status},
                     {QStringLiteral("afterBytes"), double(fault.afterBytes)},
                     {QStringLiteral("hangMs"), fault.hangMs}};
    // Success is tested with isNull(), not isEmpty(), because an accepted request may have an
    // empty body.
    return !control("POST", QStringLiteral("/_control/faults"), QJsonDocument(json).toJson()).isNull();
}

bool DemoPublisher::clearFaults()
{
    return !control("DELETE", QStringLiteral("/_control/faults")).isNull();
}

bool DemoPublisher::changeEtag()
{
    return !control("POST", QStringLiteral("/_control/etag")).isNull();
}

bool DemoPublisher::changeCatalogue()
{
    return !control("POST", QStringLiteral("/_control/catalogue")).isNull();
}

bool DemoPublisher::installIssue(const QString &guid, const QString &storageDir) const
{
    QProcess installer;
    installer.setProcessChannelMode(QProcess::ForwardedChannels);
    // Before any start() m_dataDir is empty and the default directory is used; afterwards the
    // issue comes from the directory last served, even once the server has stopped.
    installer.start(QStringLiteral("/usr/bin/python3"),
                    {QDir(toolDir()).filePath(QStringLiteral("install_issue.py")),
                     QStringLiteral("--data"), m_dataDir.isEmpty() ? defaultDataDir() : m_dataDir,
                     QStringLiteral("--guid"), guid, QStringLiteral("--storage"), storageDir});
    if (!installer.waitForFinished(60000) || installer.exitStatus() != QProcess::NormalExit
        || installer.exitCode() != 0) {
        m_error = QStringLiteral("could not install the demo issue %1").arg(guid);
        return false;
    }
    return true;
}

QJsonArray DemoPublisher::requests() const
{
    return arrayFrom(control("GET", QStringLiteral("/_control/requests")));
}

QJsonArray DemoPublisher::reports() const
{
    return arrayFrom(control("GET", QStringLiteral("/_control/reports")));
}

bool DemoPublisher::clearLog()
{
    return !control("DELETE", QStringLiteral("/_control/requests")).isNull();
}

QByteArray DemoPublisher::control(const QByteArray &method, const QString &path, const QByteArray &body) const
{
    if (m_port == 0) {
        m_error = QStringLiteral("the demo publisher is not running");
        return {};
    }
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(5000)) {
        m_error = socket.errorString();
        return {};
    }
    // The server is asked to close the connection after answering, since the read loop below
    // treats the disconnect as the end of the response.
    QByteArray request = method + ' ' + path.toUtf8() + " HTTP/1.1\r\n"
                         "Host: 127.0.0.1\r\nConnection: close\r\n"
                         "Content-Type: application/json\r\n"
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 15000) {
        if (socket.waitForReadyRead(500))
            answer += socket.readAll();
    }
    // Picks up bytes that arrived together with the disconnect, after the loop's last read.
    answer += socket.readAll();
    const int headerEnd = answer.indexOf("\r\n\r\n");
    if (headerEnd < 0 || !answer.startsWith("HTTP/1.")) {
        m_error = QStringLiteral("no answer from the demo publisher's control endpoint");
        return {};
    }
    // "HTTP/1.1 200 OK" splits into three parts and the second is the code. Any other code, even
    // 204, counts as failure.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    if (statusLine.size() < 2 || statusLine.at(1) != "200") {
        m_error = QStringLiteral("control request %1 failed: %2").arg(path, QString::fromUtf8(answer.left(headerEnd)));
        return {};
    }
    QByteArray result = answer.mid(headerEnd + 4);
    // Keeps an empty successful body distinct from the null value that signals failure.
    if (result.isNull())
        result = QByteArray("");
    return result;
}
