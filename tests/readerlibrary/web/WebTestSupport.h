#pragma once
// Helpers of the web-screen tests: files in a temporary folder, waiting for a
// web view's load, reading a value from its page, and recording what would
// reach the system's URL handlers.
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include "platform/web/WebView.h"

inline void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The value of a script expression in the view's page (a string), or "<none>".
inline QString evalInPage(QWebEngineView* view, const QString& script, int timeoutMs = 5000) {
    QString result = QStringLiteral("<none>");
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v.toString();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < timeoutMs) QTest::qWait(10);
    return result;
}

// Waits until the expression is true in the page.
inline bool waitInPage(QWebEngineView* view, const QString& expr, int timeoutMs = 8000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (evalInPage(view, QStringLiteral("String(!!(%1))").arg(expr)) == QLatin1String("true"))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Taps the element with this id where the page shows it, with a real mouse
// press and release on the view (what a page script cannot make).
inline bool tapElement(QWebEngineView* view, const QString& id) {
    const QStringList xy =
        evalInPage(view, QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect();"
                                        "(r.left + r.width / 2) + ',' + (r.top + r.height / 2)")
                             .arg(id))
            .split(QLatin1Char(','));
    if (xy.size() != 2) return false;
    const QPoint at(int(xy[0].toDouble()), int(xy[1].toDouble()));
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return true;
}

// Puts a large link to href at the top of the page and taps it, as a reader would.
inline bool tapNewLink(QWebEngineView* view, const QString& href, const QString& attributes = {}) {
    evalInPage(view, QStringLiteral("var a = document.createElement('a'); a.id = 'tapped-link'; a.href = '%1';"
                                    "%2 a.textContent = 'Tap here'; a.style = 'display:block;position:fixed;"
                                    "left:0;top:0;width:200px;height:60px;font-size:30px;z-index:99';"
                                    "document.body.appendChild(a); 'ok'")
                         .arg(href, attributes));
    return tapElement(view, QStringLiteral("tapped-link"));
}

// Records every URL the desktop's URL handlers would be given, for the
// schemes a page might try to leave through.
class SystemUrlRecorder : public QObject {
    Q_OBJECT
public:
    static QStringList schemes() {
        return {QStringLiteral("mailto"), QStringLiteral("tel"),    QStringLiteral("sms"),
                QStringLiteral("market"), QStringLiteral("http"),   QStringLiteral("https"),
                QStringLiteral("file"),   QStringLiteral("data"),   QStringLiteral("javascript"),
                QStringLiteral("foo"),    QStringLiteral("kelbrin")};
    }
    SystemUrlRecorder() {
        for (const QString& s : schemes()) QDesktopServices::setUrlHandler(s, this, "record");
    }
    ~SystemUrlRecorder() override {
        for (const QString& s : schemes()) QDesktopServices::unsetUrlHandler(s);
    }
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls << url; }
};
