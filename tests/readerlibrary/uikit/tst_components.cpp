// The app bar's behaviour (back and close, the download queue, search, the
// customer look, callouts), the base view's orientation lock, and the small
// controls: back button, spinner, material button.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "UikitFixture.h"
#include "platform/ui/Callout.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/AppBarBackButton.h"
#include "readerlibrary/components/BXProgressBar.h"
#include "readerlibrary/components/BaseView.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/PressFade.h"
#include "readerlibrary/components/Scrim.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/components/StoreLayout.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/events/SearchQueryEvent.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/C.h"

using namespace Uikit;

namespace {
// Records the types of the events that reach a listener object.
struct Heard {
    QStringList types;
    // The handler captures this, so a Heard has to stay at one address for as long as its targets
    // can dispatch; copying or moving it would leave the listeners writing to the old object. The
    // listener ids are dropped, so nothing registered here can be taken off again during a test.
    void on(QObject* target, const QStringList& eventTypes) {
        for (const QString& t : eventTypes) listen(target, t, [this](Event& e) { types.append(e.type()); });
    }
};

// Looks only at the 24 px wide strip that starts at x = 12 and collects the colours of its most
// opaque pixels. Exactly one colour is taken as the arrow's; none or several give an invalid
// QColor, which makes a comparison with a real colour fail instead of picking one by chance.
QColor arrowColour(AppBarBackButton* b) {
    const QImage img = renderAlone(b).copy(12, 0, 24, 48);
    const auto colours = coloursAtMaxAlpha(img);
    return colours.size() == 1 ? QColor::fromRgb(*colours.begin()) : QColor();
}
}  // namespace

class TestComponents : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_storage;

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows do not
    // share a storage folder. The fixture is set up with the dark theme, which is why the tests
    // below expect white as the theme's text colour. The zero transition time keeps navigator
    // tests from waiting for animations.
    void init() {
        m_storage = std::make_unique<QTemporaryDir>();
        setUp(true, *m_storage);
        ViewTransition::setDefaultDuration(0);
    }
    // The download queue, the callout factories and the pop-up list outlive a single test, so they
    // are emptied here. The loop walks a copy of the queue, because stopping a download takes it
    // out of the list being read. The factories must go too: one of them captures a local variable
    // of its test by reference and would dangle in the next.
    void cleanup() {
        const QList<PublicationDownloader*> queued = DownloadManager::i()->downloaders();
        for (auto* d : queued) DownloadManager::i()->stopDownloadingPub(d->pub);
        AppBar::makeDownloadsCallout = {};
        AppBar::makeBookshelfSettingsCallout = {};
        PopUpManager::removeAll();
    }

    void backAndCloseSendNavButtonOnlyWhileTheBarHasAListener_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("back") << false;
        QTest::newRow("close") << true;
    }
    // The bar chooses its event by whether it has a NAVBUTTON_CLICKED listener itself. The
    // recorder listens for the same type on the parent, and the first press shows that this does
    // not count: POP_VIEW is still sent. Both events are seen on the parent, so both bubble.
    void backAndCloseSendNavButtonOnlyWhileTheBarHasAListener() {
        QFETCH(bool, close);
        QWidget screen;
        auto* bar = new AppBar(&screen);
        Heard heard;
        heard.on(&screen, {AppBar::NAVBUTTON_CLICKED, C::POP_VIEW});
        auto press = [&] {
            if (close) QTest::mouseClick(bar->closeBtn, Qt::LeftButton);
            else QTest::mouseClick(bar->backBtn, Qt::LeftButton);
        };
        press();
        QCOMPARE(heard.types, QStringList{C::POP_VIEW});
        heard.types.clear();
        // An empty handler is enough to change what the button sends; the bar looks at the
        // registration and not at what the handler does.
        const int id = listen(bar, AppBar::NAVBUTTON_CLICKED, [](Event&) {});
        press();
        QCOMPARE(heard.types, QStringList{AppBar::NAVBUTTON_CLICKED});
        heard.types.clear();
        // Taking the listener off brings the default back, so the choice is made at each press and
        // not once when the bar is built.
        EventDispatcher::of(bar)->removeEventListener(id);
        press();
        QCOMPARE(heard.types, QStringList{C::POP_VIEW});
    }

    // In a navigator, back pops the screen unless the screen took it over.
    void backPopsTheNavigatorUnlessTheScreenListens() {
        TabbedViewNavigatorApplication app;
        auto* nav = new ViewNavigator;
        app.addNavigator(nav);
        nav->setFirstView([] { return new View; });
        // What the application does with the request: pop the active navigator.
        listen(&app, C::POP_VIEW, [&app](Event&) { app.activeNavigator()->popView(); }, &app);
        // The bar is a child of the screen and the screen is pushed into the navigator, so a
        // POP_VIEW sent by the bar can bubble up to the application, where the listener above
        // answers it. The first view plus this one make the length of 2.
        auto* screen = new BaseView;
        auto* bar = new AppBar(screen);
        nav->pushView(screen);
        QCOMPARE(nav->length(), 2);
        int taken = 0;
        const int id = listen(bar, AppBar::NAVBUTTON_CLICKED, [&taken](Event&) { ++taken; });
        QTest::mouseClick(bar->backBtn, Qt::LeftButton);
        QCOMPARE(taken, 1);
        QCOMPARE(nav->length(), 2);
        EventDispatcher::of(bar)->removeEventListener(id);
        QTest::mouseClick(bar->backBtn, Qt::LeftButton);
        // Completes the pop before the views are counted, so the result does not depend on where
        // the transition stands. The taken counter staying at 1 shows that the removed listener
        // did not see the second press.
        nav->finishTransition();
        QCOMPARE(nav->length(), 1);
        QCOMPARE(taken, 1);
    }

    void requestsOfTheOtherButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("type");
        // Says whether the event also reaches the bar's parent. The last two rows are heard on the
        // bar alone, so a screen that wants them has to listen on the bar itself.
        QTest::addColumn<bool>("bubbles");
        QTest::newRow("info") << "info" << AppBar::INFOBUTTON_CLICKED << true;
        QTest::newRow("library") << "library" << AppBar::SHOW_LIBRARY << true;
        QTest::newRow("help") << "help" << QStringLiteral("showHelp") << true;
        QTest::newRow("external link") << "externalLink" << AppBar::EXTERNAL_LINK_CLICKED << false;
        QTest::newRow("reload") << "reload" << AppBar::RELOAD_BUTTON_CLICKED << false;
    }
    void requestsOfTheOtherButtons() {
        QFETCH(QString, button);
        QFETCH(QString, type);
        QFETCH(bool, bubbles);
        QWidget screen;
        auto* bar = new AppBar(&screen);
        Heard onBar, onScreen;
        onBar.on(bar, {type});
        onScreen.on(&screen, {type});
        // The casts give the branches of the conditional one common pointer type. Any name not
        // listed ends at the reload button, so a new data row needs its own branch here or it
        // would silently press reload.
        QAbstractButton* b = button == "info"           ? static_cast<QAbstractButton*>(bar->infoBtn)
                             : button == "library"      ? static_cast<QAbstractButton*>(bar->libraryBtn)
                             : button == "help"         ? bar->helpBtn
                             : button == "externalLink" ? bar->externalLinkBtn
                                                        : bar->reloadBtn;
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(onBar.types, QStringList{type});
        // The press is heard on the bar in every row; the parent hears it once when the event
        // bubbles and not at all otherwise.
        QCOMPARE(onScreen.types.size(), bubbles ? 1 : 0);
    }

    // The downloads button follows the download queue on every bar.
    void downloadsButtonShowsWhileTheQueueIsNotEmpty() {
        // Two bars exist before the download starts and a third is made during it. The first two
        // must react to the queue changing, while the third has to read the state of the queue as
        // it is built, since it missed the change.
        AppBar first, second;
        QVERIFY(!first.showDownloads);
        QVERIFY(first.downloadsBtn->isHidden());
        auto pub = std::make_shared<PublicationModel>();
        pub->setId(4711);
        pub->setName(QStringLiteral("Kelbrin 1/2027"));
        pub->setGuid(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"));
        pub->setUrl(QStringLiteral("http://127.0.0.1:9/issues/0A1B2C3D.zip"));
        // The test does not run the event loop between this call and the checks, so they look at
        // the queue just after the entry was made and do not depend on how the transfer to the
        // loopback address ends.
        DownloadManager::i()->downloadPub(pub);
        QCOMPARE(DownloadManager::i()->downloaders().size(), 1);
        QVERIFY(first.showDownloads);
        QVERIFY(second.showDownloads);
        QVERIFY(!first.downloadsBtn->isHidden());
        AppBar later;  // made while the queue holds a download
        QVERIFY(later.showDownloads);
        DownloadManager::i()->stopDownloadingPub(pub);
        QVERIFY(DownloadManager::i()->downloaders().isEmpty());
        QVERIFY(!first.showDownloads);
        QVERIFY(!later.showDownloads);
        QVERIFY(first.downloadsBtn->isHidden());
    }

    void searchSendsEveryEditAndEnterEvenUnchanged() {
        QWidget screen;
        auto* bar = new AppBar(&screen);
        bar->showSearch.set(true);
        QStringList queries;
        listen(bar, SearchQueryEvent::QUERY_CHANGED,
               [&](Event& e) { queries.append(static_cast<SearchQueryEvent&>(e).query); });
        // A second recorder on the parent shows that the query event does not bubble: it stays
        // empty although the bar sends four events.
        Heard onScreen;
        onScreen.on(&screen, {SearchQueryEvent::QUERY_CHANGED});
        QTest::keyClicks(bar->searchField, QStringLiteral("ab"));
        QTest::keyClick(bar->searchField, Qt::Key_Return);
        QTest::keyClick(bar->searchField, Qt::Key_Return);
        // Typing sends one query per character, "a" and then "ab". Each of the two Return presses
        // sends "ab" again although the text has not changed, which lets a user repeat a search.
        QCOMPARE(queries, (QStringList{"a", "ab", "ab", "ab"}));
        QVERIFY(onScreen.types.isEmpty());
        QCOMPARE(bar->searchField->placeholderText(), QStringLiteral("Search"));
    }

    // A confirmation is answered from the keyboard through its buttons: the
    // confirm button has the focus, Tab goes round the buttons, and the focus
    // goes back where it was once the dialog is answered.
    void confirmationAnsweredByKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("answer");  // 1 confirmed, 0 cancelled, -1 still open
        QTest::newRow("Return confirms") << QList<int>{Qt::Key_Return} << true << 1;
        QTest::newRow("Enter confirms") << QList<int>{Qt::Key_Enter} << true << 1;
        QTest::newRow("Space confirms") << QList<int>{Qt::Key_Space} << true << 1;
        // With two buttons the focus ring has length two, so Tab and Backtab both land on the
        // cancel button and a second Tab is back on the confirm button. The focus starts on
        // confirm, which is why the rows above need no Tab.
        QTest::newRow("Tab, Return cancels") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true << 0;
        QTest::newRow("Backtab, Return cancels") << QList<int>{Qt::Key_Backtab, Qt::Key_Return} << true << 0;
        QTest::newRow("Tab twice, Return confirms")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << true << 1;
        // An empty cancel text makes the dialog an alert with one button to go to, so Tab comes
        // back to the confirm button and Return still confirms.
        QTest::newRow("an alert's Tab stays, Return confirms")
            << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false << 1;
        QTest::newRow("a letter answers nothing") << QList<int>{Qt::Key_A} << true << -1;
    }
    // The same, with the keys sent to a widget beneath the dialog (the focus
    // taken from the dialog after it opened).
    void confirmationAnsweredByKeyboardWhereverTheFocusLies_data() { confirmationAnsweredByKeyboard_data(); }
    // Qt Test finds the data of a test by its name plus "_data", so this variant needs its own
    // pair of slots. Both forward to the plain versions, and the shared body tells the variants
    // apart by the name of the running function.
    void confirmationAnsweredByKeyboardWhereverTheFocusLies() { confirmationAnsweredByKeyboard(); }
    void confirmationAnsweredByKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, withCancel);
        QFETCH(int, answer);
        QWidget stage;
        stage.resize(600, 400);
        auto* field = new QLineEdit(&stage);
        PopUpManager::setStage(&stage);
        stage.show();
        // Keyboard focus is only given inside an active window, so the focus checks further down
        // would fail if the test went on before the stage is active.
        QVERIFY(QTest::qWaitForWindowActive(&stage));
        // Gives the field the focus before the dialog opens, so that there is a known widget for
        // the focus to return to.
        field->setFocus();
        auto* confirm = new SimpleConfirm;
        confirm->titleText.set(QStringLiteral("Delete the issue?"));
        confirm->cancelText.set(withCancel ? QStringLiteral("Cancel") : QString());
        // Starts at the "still open" value, so a closed signal is the only way for it to become 0
        // or 1.
        int answered = -1;
        confirm->closed.add([&](bool commit, const QVariant&) { answered = commit ? 1 : 0; });
        confirm->open();
        PopUpManager::centerPopUp(confirm);
        QTRY_VERIFY(confirm->confirmBtn->hasFocus());
        // currentTestFunction names the slot that Qt Test started, not the function the code is
        // in, so it ends with this suffix when the body was entered through the forwarding slot.
        // Renaming that slot without changing the suffix would turn the variant into a repeat of
        // the plain test.
        const bool elsewhere = QByteArray(QTest::currentTestFunction()).endsWith("WhereverTheFocusLies");
        if (elsewhere) field->setFocus();
        // The focus widget is asked for again at each key because Tab moves the focus: for Tab and
        // Return, the Return must go to the button that Tab reached. In the other variant each key
        // goes to the field, and the dialog has to act on it although its buttons do not receive
        // it.
        for (int key : keys) QTest::keyClick(elsewhere ? field : QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(answered, answer);
        // Only an answered dialog gives the focus back; in the letter row it is still open and is
        // removed below.
        if (answer >= 0) QTRY_VERIFY(field->hasFocus());
        PopUpManager::removeAll();
    }

    // A title beside the search field keeps clear of it.
    void titleKeepsClearOfTheSearchField() {
        QWidget screen;
        screen.resize(1024, 100);
        auto* bar = new AppBar(&screen);
        bar->setGeometry(0, 0, 1024, bar->height());
        bar->title.set(QStringLiteral("Store"));
        bar->showSearch.set(true);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QLabel* title = bar->titleLabel();
        QTRY_VERIFY(title->isVisible() && bar->searchField->isVisible());
        // Title and field may sit in different containers of the bar, so both rectangles are
        // mapped to the bar's coordinates before they are compared.
        const QRect t(title->mapTo(bar, QPoint(0, 0)), title->size());
        const QRect f(bar->searchField->mapTo(bar, QPoint(0, 0)), bar->searchField->size());
        // The text itself ends inside the label; the label must not reach the field.
        const int textRight = t.left() + (t.width() + title->fontMetrics().horizontalAdvance(title->text())) / 2;
        // The text is taken as centred in its label, so it ends at the label's left edge plus half
        // of label width and text width together. A label at 100 that is 200 wide with a text of
        // 60 ends at 100 + 260 / 2 = 230, and the field would have to start at 238 or later.
        QVERIFY2(f.left() - textRight >= 8, qPrintable(QStringLiteral("text ends at %1, field starts at %2")
                                                           .arg(textRight).arg(f.left())));
    }

    void clearSearchOnlyEmptiesAShownField() {
        QWidget screen;
        auto* bar = new AppBar(&screen);
        screen.show();
        int sent = 0;
        listen(bar, SearchQueryEvent::QUERY_CHANGED, [&](Event&) { ++sent; });
        // The text is set by code and not typed. Neither this nor clearSearch may send a query, so
        // the counter has to be 0 at the end; a screen that resets its search would otherwise
        // trigger a new one.
        bar->searchField->setText(QStringLiteral("kel"));
        bar->clearSearch();  // hidden: unchanged
        QCOMPARE(bar->searchField->text(), QStringLiteral("kel"));
        bar->showSearch.set(true);
        bar->clearSearch();
        QCOMPARE(bar->searchField->text(), QString());
        QCOMPARE(sent, 0);
    }

    void searchTextColourFollowsTheOsVersion_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<quint32>("colour");
        // The colour changes between 4.0.4 and 4.1, and an unknown version is treated like the old
        // ones. The row "7" has a single number and must still compare as later than 4.1.
        QTest::newRow("unknown") << QString() << quint32(0x212121);
        QTest::newRow("4.0.4") << "4.0.4" << quint32(0x212121);
        QTest::newRow("4.1") << "4.1" << quint32(0xFFFFFF);
        QTest::newRow("7") << "7" << quint32(0xFFFFFF);
    }
    void searchTextColourFollowsTheOsVersion() {
        QFETCH(QString, os);
        QFETCH(quint32, colour);
        // The version has to be in place before the bar is built. The unknown row leaves it as the
        // fixture set it up.
        if (!os.isEmpty()) AP::i()->osversion = Version(os);
        AppBar bar;
        // rgb() carries the alpha in its top byte, so the mask is needed to compare with a plain
        // 0xRRGGBB value.
        QCOMPARE(bar.searchField->palette().color(QPalette::Text).rgb() & 0xFFFFFF, colour);
        // The text stands on a ground it can be read on: the dark theme's
        // white text on its dark surface, the dark grey on white.
        const quint32 ground = colour == 0x212121 ? 0xFFFFFF : Colors::DARK_MATERIAL;
        QCOMPARE(bar.searchField->palette().color(QPalette::Base).rgb() & 0xFFFFFF, ground);
    }

    void textColourByLook_data() {
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<bool>("brandText");
        QTest::addColumn<quint32>("colour");
        // The rows are in rising priority: the theme's text colour, then the brand colour when it
        // is asked for, then the customer look, which wins although the brand flag is set as well.
        QTest::newRow("theme") << false << false << quint32(0xFFFFFF);
        QTest::newRow("brand") << false << true << quint32(0x3498DB);
        QTest::newRow("customer look") << true << true << quint32(0x878787);
    }
    void textColourByLook() {
        QFETCH(bool, kolwen);
        QFETCH(bool, brandText);
        QFETCH(quint32, colour);
        AP::i()->qvStyle = kolwen;
        AP::i()->useBrandColorForAppBarText = brandText;
        // Brand-coloured text is drawn as it reads on the bar.
        if (brandText && !kolwen) colour = Colors::readableOn(colour, Colors::BACKGROUND_COLOR);
        QWidget holder;
        auto* bar = new AppBar(&holder);
        QCOMPARE(bar->textColor(), colour);
        // color() is an optional, so the expected value is wrapped too; a back button that was
        // given no colour at all fails here instead of comparing as black.
        QCOMPARE(bar->backBtn->color(), std::optional<quint32>(colour));
        QCOMPARE(bar->usesKolwenBackground(), kolwen);
        // A tinted icon takes the bar's text colour.
        bar->helpBtn->resize(48, 48);
        // The set must hold exactly one colour, so an icon that kept part of its own colouring
        // would fail even if the text colour were present.
        QCOMPARE(coloursAtMaxAlpha(renderAlone(bar->helpBtn)), QSet<quint32>{colour});
        // The customer look shows the gear in its own colours on both settings buttons.
        for (ToolbarButton* b : {bar->settingsBtn, bar->bookshelfSettingsBtn}) {
            QCOMPARE(b->iconSource(), kolwen ? Assets::zahnradMulti() : Assets::settingsMulti());
            // With the tint left on, the gear would be painted in the text colour and the icon's
            // own colours would be lost, so the switch must go together with the change of icon.
            QCOMPARE(b->useTint, !kolwen);
        }
    }

    void calloutButtonsOpenANewCalloutEachPress() {
        QWidget stage;
        stage.resize(500, 400);
        // The pop-up manager needs the stage before a callout is opened, since the callout is
        // shown on it.
        PopUpManager::setStage(&stage);
        auto* bar = new AppBar(&stage);
        bar->setGeometry(0, 0, 500, AppBar::HEIGHT);
        bar->showDownloads.set(true);
        bar->showBookshelfSettings.set(true);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        int made = 0;
        AppBar::makeDownloadsCallout = [&made] {
            ++made;
            return new Callout;
        };
        AppBar::makeBookshelfSettingsCallout = [] { return new Callout; };
        QTest::mouseClick(bar->downloadsBtn, Qt::LeftButton);
        // Held in a QPointer because closing may delete the callout; the pointer then turns null
        // instead of dangling.
        QPointer<Callout> first = bar->openCallout();
        QVERIFY(first);
        QVERIFY(first->isOpen());
        QCOMPARE(first->anchor(), static_cast<QWidget*>(bar->downloadsBtn));
        QCOMPARE(first->maxWidth(), 475);
        QVERIFY(!first->isModal());
        first->close();
        // The bar has to forget a callout as soon as it is closed, or the next press would find a
        // stale one.
        QVERIFY(!bar->openCallout());
        QTest::mouseClick(bar->downloadsBtn, Qt::LeftButton);
        QCOMPARE(made, 2);
        // The comparison works whether or not the first callout has been deleted by now: a deleted
        // one reads as null, and the left side has already been found not null. With a raw
        // pointer, a new callout at the reused address would look like the old one.
        QVERIFY(bar->openCallout() && bar->openCallout() != first.data());
        bar->openCallout()->close();
        QTest::mouseClick(bar->bookshelfSettingsBtn, Qt::LeftButton);
        QVERIFY(bar->openCallout());
        // The bookshelf settings callout is opened at a fixed width of 250, while the downloads
        // callout above is only limited by a maximum.
        QCOMPARE(bar->openCallout()->width(), 250);
        bar->openCallout()->close();
    }

    // On Android the scrim lies behind an open callout.
    void scrimBehindCalloutsOnAndroid_data() {
        QTest::addColumn<bool>("android");
        QTest::newRow("android") << true;
        QTest::newRow("desktop") << false;
    }
    void scrimBehindCalloutsOnAndroid() {
        QFETCH(bool, android);
        // The platform is set before the application and the bar are built, so both see it from
        // the start.
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        TabbedViewNavigatorApplication app;
        AppEventHandler::setApplication(&app);
        PopUpManager::setStage(&app);
        auto* nav = new ViewNavigator;
        app.addNavigator(nav);
        auto* screen = new BaseView;
        auto* bar = new AppBar(screen);
        // Hands over the view made above instead of making one, because the test needs the
        // pointers to the screen and its bar. Such a factory can serve only one creation.
        nav->setFirstView([screen] { return screen; });
        app.resize(400, 600);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        bar->showSettingsButton.set(true);
        AppBar::makeSettingsCallout = [] { return new Callout; };
        QTest::mouseClick(bar->settingsBtn, Qt::LeftButton);
        QVERIFY(bar->openCallout());
        // Both conditions are needed: a scrim that is visible under another parent does not lie
        // behind this screen's callout, and one that is parented here but hidden covers nothing.
        auto scrimShown = [&] { return AppEventHandler::scrim()->parentWidget() == screen && AppEventHandler::scrim()->isVisible(); };
        QCOMPARE(scrimShown(), android);
        bar->openCallout()->close();
        QVERIFY(!scrimShown());
        // This factory is not among those that cleanup empties, so the test clears it itself. The
        // handler is reset while the application is still alive, because it holds a pointer to
        // that local object.
        AppBar::makeSettingsCallout = {};
        AppEventHandler::resetForTests();
    }

    void baseViewLocksPhonesToPortrait_data() {
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone") << true;
        QTest::newRow("tablet") << false;
    }
    void baseViewLocksPhonesToPortrait() {
        QFETCH(bool, phone);
        // Set before the view enters the stage, since that is when the lock is applied.
        AP::i()->isPhone.set(phone);
        TabbedViewNavigatorApplication app;
        auto* nav = new ViewNavigator;
        app.addNavigator(nav);
        nav->setFirstView([] { return new View; });
        // Turns automatic rotation on first, so that a value of false afterwards can only come
        // from the pushed view. On a tablet the view must leave it on.
        app.setAutoOrients(true);
        nav->pushView(new BaseView);
        QCOMPARE(app.autoOrients(), !phone);
        QCOMPARE(app.aspectRatio(), phone ? TabbedViewNavigatorApplication::AspectRatio::Portrait
                                          : TabbedViewNavigatorApplication::AspectRatio::Any);
        // Again on every return to the stage.
        app.setAutoOrients(true);
        nav->pushView(new View);
        // Popping the plain view brings the BaseView back. Rotation was turned on again before, so
        // finding it off on a phone shows that the lock is applied on each return and not just on
        // the first push.
        nav->popView();
        nav->finishTransition();
        QCOMPARE(app.autoOrients(), !phone);
    }

    // One button goes through all the steps in order, because the step without a colour depends on
    // the blue set just before it. White is checked both without a tint and as a tint.
    void backButtonTint() {
        AppBarBackButton b;
        QCOMPARE(b.size(), QSize(82, 48));
        QCOMPARE(arrowColour(&b), QColor(Qt::white));  // no tint yet
        b.setColor(0xFFFFFF);
        QCOMPARE(arrowColour(&b), QColor(Qt::white));
        b.setColor(0x0000FF);
        QCOMPARE(arrowColour(&b), QColor(Qt::blue));
        b.setColor(std::nullopt);  // no colour keeps the last tint
        QCOMPARE(arrowColour(&b), QColor(Qt::blue));
        b.setColor(0x000000);  // black is a colour
        QCOMPARE(arrowColour(&b), QColor(Qt::black));
    }

    void backButtonWithoutTextStillTakesTapsEverywhere() {
        AppBarBackButton b;
        b.setShowText(false);
        QCOMPARE(b.label()->text(), QString());
        QCOMPARE(b.size(), QSize(82, 48));
        QSignalSpy clicked(&b, &AppBarBackButton::clicked);
        // The point lies 4 px from the right and bottom edges of the 82 x 48 button, far from the
        // arrow, so the click only counts if the whole rectangle takes taps.
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(78, 44));
        QCOMPARE(clicked.count(), 1);
        b.setShowText(true);
        QCOMPARE(b.label()->text(), QStringLiteral("Back"));
    }

    void backButtonPressedAndLeftReturnsToFullOpacity() {
        AppBarBackButton b;
        QSignalSpy clicked(&b, &AppBarBackButton::clicked);
        QTest::mousePress(&b, Qt::LeftButton);
        QCOMPARE(b.pressedAlpha(), 0.5);
        QEvent leave(QEvent::Leave);
        // The Leave event is sent by hand, so the real pointer plays no part. It has to end the
        // press completely: the release that follows goes to the middle of the button and still
        // must not click.
        QCoreApplication::sendEvent(&b, &leave);
        QCOMPARE(b.pressedAlpha(), 1.0);
        QTest::mouseRelease(&b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
    }

    void spinnerTurnsWhileShown() {
        QWidget holder;
        auto* s = new Spinner(&holder);
        QCOMPARE(s->size(), QSize(22, 22));
        int announced = 0;
        listen(s, PropertyChangeEvent::Type, [&](Event&) { ++announced; });
        s->spin.set(true);
        s->spin.set(true);
        // Setting the same value twice is one change, so listeners hear of it once. This happens
        // while the spinner is still hidden; it has to start turning when the holder is shown.
        QCOMPARE(announced, 1);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(s->isTurning());
        const double before = s->angle();
        // Waits in the event loop until the angle differs, because the turning needs time to pass.
        // Hiding must stop it at once, so a hidden spinner costs no repaints.
        QTRY_VERIFY(s->angle() != before);
        s->hide();
        QVERIFY(!s->isTurning());
    }

    void materialButton() {
        MaterialButton b;
        // Changes to the button are gathered and applied when events are processed, so each check
        // of a caption or colour comes after such a call. Without a caption the size hint is 64 x
        // 36.
        QCoreApplication::processEvents();
        QCOMPARE(b.sizeHint(), QSize(64, 36));
        b.setCaption(QStringLiteral("Ok"));
        QCOMPARE(b.shownCaption(), QString());  // applied at the next commit
        QCoreApplication::processEvents();
        QCOMPARE(b.shownCaption(), QStringLiteral("OK"));
        QCOMPARE(b.captionColor(), quint32(0x2297F4));
        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        b.setDisabled(true);
        QCoreApplication::processEvents();
        QCOMPARE(b.captionColor(), quint32(0x9F9F9F));
        // A disabled button must swallow the click, and its cursor goes back to the arrow so that
        // it no longer looks clickable.
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(b.cursor().shape(), Qt::ArrowCursor);
        b.setDisabled(false);
        QCoreApplication::processEvents();
        QCOMPARE(b.captionColor(), quint32(0x2297F4));
        QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    // The text buttons dim while pressed and come back when the pointer
    // leaves them, without a release and without a click.
    void textButtonsPressedAndLeftReturnToFullOpacity_data() {
        QTest::addColumn<bool>("material");
        QTest::newRow("material button") << true;
        QTest::newRow("simple button") << false;
    }
    void textButtonsPressedAndLeftReturnToFullOpacity() {
        QFETCH(bool, material);
        // The two buttons have only QWidget in common here, so each branch connects its own
        // clicked signal before the pointer is stored under the shared type.
        std::unique_ptr<QWidget> button;
        int clicks = 0;
        if (material) {
            auto* b = new MaterialButton;
            b->setCaption(QStringLiteral("Ok"));
            connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            button.reset(b);
        } else {
            auto* b = new SimpleButton;
            b->setText(QStringLiteral("See all"));
            connect(b, &SimpleButton::clicked, [&clicks] { ++clicks; });
            button.reset(b);
        }
        button->resize(80, 36);
        // The fade is found as a child object, which lets one test body read the opacity of both
        // kinds of button.
        auto* fade = button->findChild<PressFade*>();
        QVERIFY(fade);
        QTest::mousePress(button.get(), Qt::LeftButton);
        QCOMPARE(fade->alpha(), 0.5);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button.get(), &leave);
        QCOMPARE(fade->alpha(), 1.0);
        // A full press and release inside clicks and ends at full opacity.
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(fade->alpha(), 1.0);
        // Exactly one click in total: the press that was left earlier added none.
        QCOMPARE(clicks, 1);
    }

    // Without the label the fill still follows the progress.
    void progressBarWithoutTextKeepsItsFill() {
        QWidget holder;
        auto* bar = new BXProgressBar(&holder);
        bar->resize(200, 20);
        bar->setShowText(false);
        bar->setProgress(0.75);
        QCoreApplication::processEvents();
        QVERIFY(bar->label()->isHidden());
        // Drawn through its holder, where the bar's shadow effect draws it.
        holder.resize(210, 30);
        bar->move(5, 5);
        QImage img(holder.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        // DrawChildren alone keeps the holder's background out, so the picture is white wherever
        // the bar and its effect paint nothing. Cutting out the bar's rectangle afterwards makes
        // the coordinates below relative to the bar.
        holder.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        img = img.copy(5, 5, 200, 20);
        // At 0.75 the fill of the 200 px wide bar ends at x = 150. The samples at 140 and 170 lie
        // on either side of that edge, so a fill that stopped following the progress would fail
        // one of them.
        QCOMPARE(img.pixel(140, 10) & 0xFFFFFF, BXProgressBar::DONE_COLOR);
        QCOMPARE(img.pixel(170, 10) & 0xFFFFFF, BXProgressBar::TRACK_COLOR);
        bar->setShowText(true);
        QVERIFY(!bar->label()->isHidden());
        QCOMPARE(bar->label()->text(), BXProgressBar::percentText(0.75));
    }

    // One line down or up moves the tile grid by 3, whatever its tiles.
    void storeLayoutLineStep() {
        QScrollArea grid;
        auto* tiles = new QWidget;
        // Much taller than the 300 px view, so the scroll bar has room to move; with content that
        // fits, a step would leave the value at 0.
        tiles->setFixedSize(200, 2000);
        grid.setWidget(tiles);
        grid.resize(220, 300);
        StoreLayout::apply(&grid);
        QScrollBar* v = grid.verticalScrollBar();
        // Read after the layout was applied and compared at the end, to show that line steps do
        // not disturb the page step.
        const int page = v->pageStep();
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(v->value(), 3);
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(v->value(), 0);
        QCOMPARE(v->pageStep(), page);
    }

    void toolbarButtonIconSourceAnnouncesRealChangesOnly() {
        ToolbarButton b;
        QCOMPARE(b.size(), QSize(48, 48));
        QStringList changes;
        listen(&b, PropertyChangeEvent::Type,
               [&](Event& e) { changes.append(static_cast<PropertyChangeEvent&>(e).property()); });
        b.setIconSource(Assets::helpMulti());
        // The repeated icon is no change and is not announced, while going to no icon is one.
        // Three calls therefore give two entries.
        b.setIconSource(Assets::helpMulti());
        b.setIconSource(nullptr);
        QCOMPARE(changes, (QStringList{"iconSource", "iconSource"}));
        // Without an icon only the (empty) rectangle shows, at full size.
        QCOMPARE(maxAlpha(renderAlone(&b)), 0);
        QCOMPARE(b.size(), QSize(48, 48));
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The moc output has to be
// included below it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestComponents)
#include "tst_components.moc"
