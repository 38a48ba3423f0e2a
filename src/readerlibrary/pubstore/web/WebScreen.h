#pragma once
// Pieces shared by the reader's web screens (browser, portal, home and help,
// HTML bundles): handing a link to the system only for the schemes a screen
// allows, the still picture that stands in for a web view while it is off
// the screen, and the folder a local page is confined to.
#include <QLabel>
#include <QStringList>
#include <QUrl>

class WebNavigation;
class WebView;

namespace WebScreen {
// Asks the shell (through a bubbling request from `from`) to hand the URL to
// the system when its scheme is one of `allowed`; any other is only logged.
// Returns whether the request was sent.
bool openExternally(QObject* from, const QUrl& url, const QStringList& allowed, const QString& tag);
// The same for a page's navigation, only when it followed a tap of the reader.
bool openTapped(QObject* from, const WebNavigation& navigation, const QStringList& allowed, const QString& tag);

// The folder a local page may read from: the nearest folder above the file
// that holds an issue manifest ("index.xml"), else the file's own folder.
QString localRootFor(const QUrl& url);

// The schemes each screen hands to the system.
QStringList browserSchemes();  // http, https, mailto, tel
QStringList portalSchemes();   // mailto, tel, sms, market
}  // namespace WebScreen

// A still picture of a web view, shown in its place while it is off the
// screen (during transitions and while another view covers it).
class WebSnapshot : public QLabel {
    Q_OBJECT
public:
    explicit WebSnapshot(QWidget* parent);
    // Shows the view's current picture at the view's place and takes the view off the screen.
    void freeze(WebView* view);
    // Drops the picture.
    void thaw();
    bool isShowing() const { return isVisibleTo(parentWidget()); }
};
