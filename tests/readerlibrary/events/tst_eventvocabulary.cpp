/*
 * Checks the events by which parts of the reader ask each other for pages, links, galleries and
 * the like: their type texts, default flags, payloads and copies. Data tables feed most checks,
 * some with factories that build an event afresh for each run. The dispatch tests register
 * listeners on small trees of objects or widgets, send an event from a child and look at who heard
 * it. Copies get special attention, because a handler passes a received request on by cloning it
 * and dispatching the clone elsewhere.
 */
#include <QtTest>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <functional>

#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/events/AnnotationEvent.h"
#include "readerlibrary/events/ClosePublicationEvent.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/DownloadStoppedEvent.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoSlideEvent.h"
#include "readerlibrary/events/GotoUrlEvent.h"
#include "readerlibrary/events/OpenTableOfContentsEvent.h"
#include "readerlibrary/events/PageAddress.h"
#include "readerlibrary/events/PickerEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/events/SearchQueryEvent.h"
#include "readerlibrary/events/ShowGalleryEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowHtmlEvent.h"
#include "readerlibrary/events/ShowPageTextEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/events/ZoomEvent.h"
#include "readerlibrary/pubViewing/markup/AssetModel.h"
#include "readerlibrary/pubViewing/markup/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"

using EventFactory = std::function<std::shared_ptr<Event>()>;
// Lets a factory be stored in a data table column and fetched again, so it has to stand before the
// test class that uses it.
Q_DECLARE_METATYPE(EventFactory)

class TestEventVocabulary : public QObject {
    Q_OBJECT
private slots:
    // listen() takes the type as text, so these spellings are part of the interface. They follow
    // no common pattern and can't be derived from the constant: VIEW is "viewPublication", SHOW is
    // "SHOW" and GOTOSECTIONPAGE_EVENT is "GotoPageEvent".
    void typeConstantsHaveTheSystemsTexts_data() {
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("text");
        QTest::newRow("SHOW_URL") << ShowUrlEvent::SHOW_URL << "showUrl";
        QTest::newRow("SHOW_GALLERY") << ShowGalleryEvent::SHOW_GALLERY << "SHOW_GALLERY";
        QTest::newRow("SHOW_HELP") << ShowHelpEvent::SHOW_HELP << "showHelp";
        QTest::newRow("SHOW_CONTAINER") << ContainerEvent::SHOW_CONTAINER << "SHOW_CONTAINER";
        QTest::newRow("SHOW_PUB_DETAILS") << PubEvent::SHOW_PUB_DETAILS << "showPublicationDetails";
        QTest::newRow("VIEW") << PubEvent::VIEW << "viewPublication";
        QTest::newRow("DOWNLOAD_PUB") << PubEvent::DOWNLOAD_PUB << "downloadPublication";
        QTest::newRow("DELETE_PUB") << PubEvent::DELETE_PUB << "deletePublication";
        QTest::newRow("PUB_DELETED") << PubEvent::PUB_DELETED << "pubDeleted";
        QTest::newRow("CLEAR_ON_DEMAND") << PubEvent::CLEAR_ON_DEMAND << "clearDownloadedContent";
        QTest::newRow("CREATE_PUBLICATION_SUCCESS") << PubEvent::CREATE_PUBLICATION_SUCCESS << "createPublicationSuccess";
        QTest::newRow("CREATE_PUBLICATION_ERROR") << PubEvent::CREATE_PUBLICATION_ERROR << "createPublicationError";
        QTest::newRow("GOTOSECTIONPAGE_EVENT") << GotoPageEvent::GOTOSECTIONPAGE_EVENT << "GotoPageEvent";
        QTest::newRow("GOTOURL") << GotoUrlEvent::GOTOURL << "GotoUrl";
        QTest::newRow("SHOW") << ShowHtmlEvent::SHOW << "SHOW";
        QTest::newRow("SHOWPAGETEXT") << ShowPageTextEvent::SHOWPAGETEXT << "SHOWPAGETEXT";
        QTest::newRow("SHOW_SLIDESHOW_FULLSCREEN") << SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN
                                                   << "show_slideshow_fullscreen";
        QTest::newRow("OPEN_TABLE_OF_CONTENTS") << OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS
                                                << "openTableOfContents";
        QTest::newRow("CLOSE_PUB") << ClosePublicationEvent::CLOSE_PUB << "closePublication";
        QTest::newRow("DELETE_CURRENT") << AnnotationEvent::DELETE_CURRENT << "deleteCurrentAnnotations";
        QTest::newRow("GOTO_SLIDE") << GotoSlideEvent::GOTO_SLIDE << "gotoSlide";
        QTest::newRow("ZOOM") << ZoomEvent::ZOOM << "ZOOM";
        QTest::newRow("ZOOM_FINISHED") << ZoomEvent::ZOOM_FINISHED << "ZOOM_FINISHED";
        QTest::newRow("QUERY_CHANGED") << SearchQueryEvent::QUERY_CHANGED << "queryChanged";
        QTest::newRow("PICKER_SELECTION_CHANGED") << PickerEvent::PICKER_SELECTION_CHANGED
                                                  << "PICKER_SELECTION_CHANGED";
        QTest::newRow("STOPPED") << DownloadStoppedEvent::STOPPED << "stopped";
    }
    void typeConstantsHaveTheSystemsTexts() {
        QFETCH(QString, constant);
        QFETCH(QString, text);
        QCOMPARE(constant, text);
    }

    void pageAddressIsRead_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("section");
        QTest::addColumn<double>("page");  // NaN: no number
        QTest::newRow("section and page") << "Local:3" << "Local" << 3.0;
        QTest::newRow("empty section") << ":2" << "" << 2.0;
        // An empty page part counts as 0, while text that is no number gives NaN. Callers can tell
        // the two apart, and neither makes the address invalid.
        QTest::newRow("empty page gives 0") << "Local:" << "Local" << 0.0;
        QTest::newRow("second colon ends the page") << "Local:3:x" << "Local" << 3.0;
        QTest::newRow("page that is no number") << "Local:x" << "Local" << qQNaN();
        // The colon alone makes an address valid, even with nothing on either side.
        QTest::newRow("bare colon") << ":" << "" << 0.0;
        QTest::newRow("section with blanks") << "Lokales & Sport:12" << "Lokales & Sport" << 12.0;
    }
    void pageAddressIsRead() {
        QFETCH(QString, address);
        QFETCH(QString, section);
        QFETCH(double, page);
        GotoPageEvent e(address);
        QCOMPARE(e.sectionName(), section);
        // NaN is unequal to itself, so it can't be checked with a comparison.
        if (std::isnan(page))
            QVERIFY(std::isnan(e.pageNumber()));
        else
            QCOMPARE(e.pageNumber(), page);
        // The address is kept as given, including what reading it leaves out: "Local:3:x" stays
        // whole although only Local and 3 are used.
        QCOMPARE(e.pageAddress(), address);
        QCOMPARE(e.type(), QString("GotoPageEvent"));
        QVERIFY(e.bubbles());
    }

    void textWithoutColonMakesNoRequest_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("section name alone") << "Local";
        QTest::newRow("number alone") << "3";
        QTest::newRow("empty") << "";
    }
    // Text without a colon is refused in three ways: parse() gives an empty result, the
    // constructor throws, and create() logs a warning and returns null. A number alone isn't taken
    // as a page of the current section.
    void textWithoutColonMakesNoRequest() {
        QFETCH(QString, text);
        QVERIFY(!PageAddress::parse(text));
        // The braces matter: as a statement, GotoPageEvent(text) would declare a variable named
        // text instead of building an event from it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GotoPageEvent{text});

        // A sender inside the error trap sends nothing and the failure is logged.
        QObject viewer;
        int heard = 0;
        listen(&viewer, GotoPageEvent::GOTOSECTIONPAGE_EVENT, [&](Event&) { ++heard; });
        // Has to be set before the message comes. It also makes the test fail if no such message
        // is logged, so it checks the logging as well as hiding it.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Uncaught error: No page address"));
        Log::guarded([&] {
            // The constructor throws, so the dispatch below is never reached. guarded() catches
            // the exception and logs it, which lets the test go on to count the listener's calls.
            GotoPageEvent e(text);
            dispatchEvent(&viewer, e);
        });
        QCOMPARE(heard, 0);

        // The factory reports the same problem as a warning, not as an uncaught error.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[GotoPageEvent\\] No page address"));
        QVERIFY(!GotoPageEvent::create(text));
    }

    void factoryMakesRequestsForAddresses() {
        auto e = GotoPageEvent::create("Local:3");
        QVERIFY(e);
        QCOMPARE(e->sectionName(), QString("Local"));
        QCOMPARE(e->pageNumber(), 3.0);
    }

    // Writing and reading have to agree: what make() puts together, parse() takes apart into the
    // same section and page.
    void pageAddressIsMadeFromSectionAndPage() {
        const QString address = PageAddress::make("Local", 3);
        QCOMPARE(address, QString("Local:3"));
        auto read = PageAddress::parse(address);
        QVERIFY(read);
        QCOMPARE(read->sectionName, QString("Local"));
        QCOMPARE(read->pageNumber, 3.0);
    }

    // Unlike the other events here, a copied page request keeps only its address. The original has
    // its own type, doesn't bubble and can be cancelled; the copy is back at the default for all
    // three.
    void gotoPageCopyHasDefaultTypeAndBubbles() {
        GotoPageEvent original("Local:3", "customType", false, true);
        auto copy = original.clone();
        auto* page = dynamic_cast<GotoPageEvent*>(copy.get());
        QVERIFY(page);
        QCOMPARE(page->type(), QString("GotoPageEvent"));
        QVERIFY(page->bubbles());
        QVERIFY(!page->cancelable());
        QCOMPARE(page->sectionName(), QString("Local"));
        QCOMPARE(page->pageNumber(), 3.0);
    }

    // Together the rows set each value to the opposite of its default, so a copy that falls back
    // to the constructor's defaults fails in one of them.
    void showUrlCopyKeepsPayloadAndFlags_data() {
        QTest::addColumn<bool>("isPageText");
        QTest::addColumn<bool>("bubbles");
        QTest::addColumn<bool>("cancelable");
        QTest::newRow("page text, bubbling") << true << true << false;
        QTest::newRow("link, not bubbling, cancelable") << false << false << true;
    }
    void showUrlCopyKeepsPayloadAndFlags() {
        QFETCH(bool, isPageText);
        QFETCH(bool, bubbles);
        QFETCH(bool, cancelable);
        ShowUrlEvent original(ShowUrlEvent::SHOW_URL, "http://127.0.0.1/x", isPageText, bubbles, cancelable);
        // The cast gives null if clone() returns another class, so the check below covers the
        // class before the fields are read.
        auto copy = std::dynamic_pointer_cast<ShowUrlEvent>(original.clone());
        QVERIFY(copy);
        QCOMPARE(copy->type(), QString("showUrl"));
        QCOMPARE(copy->url, QString("http://127.0.0.1/x"));
        QCOMPARE(copy->isPageText, isPageText);
        QCOMPARE(copy->bubbles(), bubbles);
        QCOMPARE(copy->cancelable(), cancelable);
    }

    void showUrlDefaultsBubbleAsLink() {
        ShowUrlEvent e(ShowUrlEvent::SHOW_URL, "u");
        QVERIFY(e.bubbles());
        QVERIFY(!e.cancelable());
        QVERIFY(!e.isPageText);
    }

    // Without a slide number the event starts at slide 1. By default it bubbles and can be
    // cancelled, whereas a ShowUrlEvent bubbles but can't be cancelled.
    void slideshowFullscreenStartsAtOneAndCopyKeepsSlide() {
        auto asset = std::make_shared<AssetModel>();
        SlideshowFullscreenEvent noSlide(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, asset);
        QCOMPARE(noSlide.slide, 1);
        QVERIFY(noSlide.bubbles());
        QVERIFY(noSlide.cancelable());

        SlideshowFullscreenEvent at4(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, asset, 4);
        auto copy = std::dynamic_pointer_cast<SlideshowFullscreenEvent>(at4.clone());
        QVERIFY(copy);
        QCOMPARE(copy->slide, 4);
        // Compares the pointers: the copy shares the asset with the original and doesn't duplicate
        // it.
        QCOMPARE(copy->asset, asset);
        QVERIFY(copy->bubbles());
        QVERIFY(copy->cancelable());
    }

    // These events stay with their sender unless bubbling is asked for. Each row passes only what
    // the constructor requires, or a payload value, and leaves both flags at their defaults.
    void defaultConstructedRequestsDoNotBubble_data() {
        QTest::addColumn<EventFactory>("make");
        QTest::newRow("showHelp") << EventFactory([] { return std::make_shared<ShowHelpEvent>(ShowHelpEvent::SHOW_HELP); });
        QTest::newRow("SHOW_CONTAINER") << EventFactory([] {
            return std::make_shared<ContainerEvent>(ContainerEvent::SHOW_CONTAINER, 5);
        });
        QTest::newRow("openTableOfContents") << EventFactory([] {
            return std::make_shared<OpenTableOfContentsEvent>(OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS);
        });
        QTest::newRow("closePublication") << EventFactory([] {
            return std::make_shared<ClosePublicationEvent>(ClosePublicationEvent::CLOSE_PUB);
        });
        QTest::newRow("deleteCurrentAnnotations") << EventFactory([] {
            return std::make_shared<AnnotationEvent>(AnnotationEvent::DELETE_CURRENT);
        });
        QTest::newRow("gotoSlide") << EventFactory([] { return std::make_shared<GotoSlideEvent>(GotoSlideEvent::GOTO_SLIDE, 2); });
        QTest::newRow("ZOOM") << EventFactory([] { return std::make_shared<ZoomEvent>(ZoomEvent::ZOOM, 1.5); });
        QTest::newRow("queryChanged") << EventFactory([] {
            return std::make_shared<SearchQueryEvent>(SearchQueryEvent::QUERY_CHANGED);
        });
        QTest::newRow("stopped") << EventFactory([] {
            return std::make_shared<DownloadStoppedEvent>(DownloadStoppedEvent::STOPPED);
        });
    }
    void defaultConstructedRequestsDoNotBubble() {
        QFETCH(EventFactory, make);
        auto e = make();
        QVERIFY(!e->bubbles());
        QVERIFY(!e->cancelable());

        // Sent from a child, the parent does not hear it.
        QObject parent;
        // Owned by the parent, which deletes it at the end of the test.
        auto* child = new QObject(&parent);
        int heardAtParent = 0, heardAtChild = 0;
        // Both listeners use the event's own type, so a count of 0 at the parent can only mean
        // that the event didn't travel up. Dispatching is synchronous, so the counts are final
        // when the call returns.
        listen(&parent, e->type(), [&](Event&) { ++heardAtParent; });
        listen(child, e->type(), [&](Event&) { ++heardAtChild; });
        dispatchEvent(child, *e);
        QCOMPARE(heardAtChild, 1);
        QCOMPARE(heardAtParent, 0);
    }

    // The factories with models capture the shared pointers by value, which keeps the models alive
    // after this function has returned. The expected payload is the text payloadOf() makes of the
    // event.
    void copiesKeepClassPayloadAndFlags_data() {
        QTest::addColumn<EventFactory>("make");
        QTest::addColumn<QString>("payload");
        auto asset = std::make_shared<AssetModel>();
        asset->name = "Gallery";
        auto markup = std::make_shared<MarkupModel>();
        markup->asset = asset;
        auto page = std::make_shared<PageModel>();
        page->pageInSection = 2;
        // Reads as right-to-left flag 1, asset name Gallery, slide 3 and markup present 1.
        QTest::newRow("gallery") << EventFactory([=] {
            return std::make_shared<ShowGalleryEvent>(ShowGalleryEvent::SHOW_GALLERY, true, asset, 3, markup);
        }) << "1|Gallery|3|1";
        QTest::newRow("container") << EventFactory([] {
            return std::make_shared<ContainerEvent>(ContainerEvent::SHOW_CONTAINER, 42, true);
        }) << "42";
        QTest::newRow("page text") << EventFactory([=] {
            return std::make_shared<ShowPageTextEvent>(page, "file:///p/text.html");
        }) << "2|file:///p/text.html";
        QTest::newRow("goto slide") << EventFactory([] {
            return std::make_shared<GotoSlideEvent>(GotoSlideEvent::GOTO_SLIDE, 6, true);
        }) << "6";
        QTest::newRow("zoom") << EventFactory([] {
            return std::make_shared<ZoomEvent>(ZoomEvent::ZOOM_FINISHED, 2.5, true);
        }) << "2.5";
        QTest::newRow("query") << EventFactory([] {
            return std::make_shared<SearchQueryEvent>(SearchQueryEvent::QUERY_CHANGED, "Sport");
        }) << "Sport";
        QTest::newRow("goto url") << EventFactory([] {
            return std::make_shared<GotoUrlEvent>("http://127.0.0.1/a");
        }) << "http://127.0.0.1/a";
        QTest::newRow("show html") << EventFactory([=] { return std::make_shared<ShowHtmlEvent>(markup); })
                                   << "Gallery";
        // Has no payload of its own, so the row covers only the class, the type and the two flags.
        QTest::newRow("help") << EventFactory([] {
            return std::make_shared<ShowHelpEvent>(ShowHelpEvent::SHOW_HELP, true, true);
        }) << "";
    }
    void copiesKeepClassPayloadAndFlags() {
        QFETCH(EventFactory, make);
        QFETCH(QString, payload);
        auto original = make();
        auto copy = original->clone();
        QVERIFY(copy.get() != original.get());
        // typeid on the dereferenced pointers gives the class of the actual object. An event class
        // that inherits clone() without overriding it would return its base class and fail here.
        QCOMPARE(typeid(*copy).name(), typeid(*original).name());
        QCOMPARE(copy->type(), original->type());
        QCOMPARE(copy->bubbles(), original->bubbles());
        QCOMPARE(copy->cancelable(), original->cancelable());
        QCOMPARE(payloadOf(*copy), payload);
    }

    // The popup has no parent, so an event sent there can't reach the application by itself. The
    // popup's handler clones it and sends the clone from the screen, whose parent is the
    // application.
    void forwardedCopyBubblesToTheApplication() {
        // A handler that passes a received request on sends a copy.
        QObject app;
        auto* popup = new QObject();  // popups lie outside the display tree
        auto* screen = new QObject(&app);
        std::shared_ptr<PublicationModel> none;
        std::shared_ptr<Event> heard;
        // Keeps a clone because the event passed in is gone once the dispatch is over: the sender
        // holds it only as a local.
        listen(&app, PubEvent::PUB_DELETED, [&](Event& e) { heard = e.clone(); });
        listen(popup, PubEvent::PUB_DELETED, [&](Event& e) {
            auto copy = e.clone();
            dispatchEvent(screen, *copy);
        });
        PubEvent e(none, PubEvent::PUB_DELETED);
        dispatchEvent(popup, e);
        QVERIFY(heard);
        QVERIFY(dynamic_cast<PubEvent*>(heard.get()));
        // Nothing owns the popup, so it is deleted by hand; the screen goes with the application
        // object.
        delete popup;
    }

    // Widgets put into layouts are reparented to the layout's widget; a
    // request sent from the innermost one still travels up to the root
    // widget that stands for the application, and a screen on the way can
    // stop it.
    void requestFromDeepInAWidgetTreeReachesTheRoot() {
        QWidget app;
        auto* screen = new QWidget(&app);
        auto* outer = new QVBoxLayout(screen);
        auto* bar = new QWidget;
        // Created without a parent: adding it to the layout makes it a child of screen. The button
        // gets bar as its parent in the same way, so the path up is button, bar, screen, app, and
        // the layouts themselves aren't on it.
        outer->addWidget(bar);
        auto* inner = new QHBoxLayout(bar);
        auto* button = new QPushButton("help");
        inner->addWidget(button);
        QCOMPARE(button->parentWidget(), bar);

        QString heardUrl;
        bool heardPageText = false;
        listen(&app, ShowUrlEvent::SHOW_URL, [&](Event& e) {
            auto& u = static_cast<ShowUrlEvent&>(e);
            heardUrl = u.url;
            heardPageText = u.isPageText;
            // The target stays the widget that sent the request, even for a listener at the root.
            QCOMPARE(e.target(), button);
        });
        ShowUrlEvent request(ShowUrlEvent::SHOW_URL, "file:///p/3.txt", true);
        dispatchEvent(button, request);
        QCOMPARE(heardUrl, QString("file:///p/3.txt"));
        QVERIFY(heardPageText);

        // Emptied first, so the address from the first request can't be taken for the second one.
        heardUrl.clear();
        // The screen lies between the button and the root, so stopping the event there keeps it
        // from the root's listener. The returned id is needed to take the listener off again.
        const int stopper = listen(screen, ShowUrlEvent::SHOW_URL, [](Event& e) { e.stopPropagation(); });
        ShowUrlEvent stopped(ShowUrlEvent::SHOW_URL, "http://h/x");
        dispatchEvent(button, stopped);
        QVERIFY(heardUrl.isEmpty());

        EventDispatcher::of(screen)->removeEventListener(stopper);
        // The stopped event has already been through a dispatch. Its clone carries the address but
        // not the stop, so it reaches the root once the screen's listener is gone.
        auto copy = stopped.clone();
        dispatchEvent(button, *copy);
        QCOMPARE(heardUrl, QString("http://h/x"));
    }

    // The full text is compared for one event, as its order and quoting are fixed. The phase is 2
    // even before any dispatch, and the page-text flag is set here but doesn't appear in the text.
    void textFormNamesClassTypeFlagsAndPayload() {
        ShowUrlEvent e(ShowUrlEvent::SHOW_URL, "http://h/x", true);
        QCOMPARE(e.toString(),
                 QString("[ShowUrlEvent type=\"showUrl\" bubbles=true cancelable=false eventPhase=2 url=\"http://h/x\"]"));
        ContainerEvent c(ContainerEvent::SHOW_CONTAINER, 7);
        QVERIFY(c.toString().contains("containerId=7"));
        // An event without a publication has to give a text too, since null is an accepted
        // payload.
        PubEvent p(nullptr, PubEvent::VIEW);
        QVERIFY(p.toString().contains("pub=null"));
    }

private:
    // Turns the payload into one text, so that a single table column can hold it for classes with
    // different fields. The first matching class decides. A missing asset gives "-" and a missing
    // page -1, so a copy that loses its model differs from the expected text.
    static QString payloadOf(const Event& e) {
        if (auto* g = dynamic_cast<const ShowGalleryEvent*>(&e))
            return QStringList{QString::number(g->isArabic), g->asset ? g->asset->name : "-",
                               QString::number(g->slideNumber), QString::number(g->markupModel != nullptr)}
                .join('|');
        if (auto* c = dynamic_cast<const ContainerEvent*>(&e)) return QString::number(c->containerId);
        if (auto* p = dynamic_cast<const ShowPageTextEvent*>(&e))
            return QString::number(p->page ? p->page->pageInSection : -1) + '|' + p->url;
        if (auto* s = dynamic_cast<const GotoSlideEvent*>(&e)) return QString::number(s->slideIndex);
        // Printed without trailing zeros, so 2.5 gives "2.5".
        if (auto* z = dynamic_cast<const ZoomEvent*>(&e)) return QString::number(z->zoomValue);
        if (auto* q = dynamic_cast<const SearchQueryEvent*>(&e)) return q->query;
        if (auto* u = dynamic_cast<const GotoUrlEvent*>(&e)) return u->url;
        if (auto* h = dynamic_cast<const ShowHtmlEvent*>(&e))
            return h->markup && h->markup->asset ? h->markup->asset->name : "-";
        // Reached by classes without a branch above, such as ShowHelpEvent. A new event with a
        // payload needs its own branch, or its row can only expect an empty text.
        return "";
    }
};

QTEST_MAIN(TestEventVocabulary)
#include "tst_eventvocabulary.moc"
