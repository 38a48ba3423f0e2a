/*
 * Decides which links may leave the app, finds the folder for a local page and holds a still
 * picture in place of a web view. A link goes out only as an event dispatched from the calling
 * object, after its scheme has been checked against the caller's list; openTapped adds the
 * condition of a user's tap and then uses the same check. The snapshot's freeze and thaw are not
 * symmetrical: freeze detaches the view, but the caller has to attach it again.
 */
#include "readerlibrary/pubstore/web/WebScreen.h"
#include <QDir>
#include <QFileInfo>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/web/OpenExternalEvent.h"
#include "platform/web/WebView.h"

bool WebScreen::openExternally(QObject* from, const QUrl& url, const QStringList& allowed,
                               const QString& tag) {
    // The scheme is compared in lower case, so the entries of allowed must be lower case too.
    if (!url.isValid() || !allowed.contains(url.scheme().toLower())) {
        Log::info(tag, QStringLiteral("Link not opened: %1").arg(url.scheme()));
        return false;
    }
    Log::info(tag, QStringLiteral("Opening outside the reader: %1").arg(url.scheme()));
    OpenExternalEvent e(url);
    EventDispatcher::dispatch(from, e);
    return true;
}

bool WebScreen::openTapped(QObject* from, const WebNavigation& navigation, const QStringList& allowed,
                           const QString& tag) {
    if (!navigation.userInitiated) {
        Log::info(tag, QStringLiteral("Link not opened: %1, not after a tap").arg(navigation.url.scheme()));
        return false;
    }
    return openExternally(from, navigation.url, allowed, tag);
}

// Starts with the file's own folder and climbs until index.xml is found or there is no parent. For
// /books/a/pages/p.html with a manifest in /books/a the result is /books/a. The own folder is
// noted first because cdUp changes dir. A URL that is not a local file gives an empty string.
QString WebScreen::localRootFor(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    QDir dir = QFileInfo(url.toLocalFile()).absoluteDir();
    const QString own = dir.absolutePath();
    do {
        if (dir.exists(QStringLiteral("index.xml"))) return dir.absolutePath();
    } while (dir.cdUp());
    return own;
}

QStringList WebScreen::browserSchemes() {
    return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("tel")};
}

QStringList WebScreen::portalSchemes() {
    return {QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("sms"), QStringLiteral("market")};
}

WebSnapshot::WebSnapshot(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// The picture must be taken before the view is detached. A second call finds the view detached and
// keeps the first picture.
void WebSnapshot::freeze(WebView* view) {
    if (!view || !view->isAttached()) return;
    setGeometry(view->viewport());
    setPixmap(QPixmap::fromImage(view->snapshot()));
    show();
    raise();
    view->detach();
}

void WebSnapshot::thaw() {
    clear();
    hide();
}
