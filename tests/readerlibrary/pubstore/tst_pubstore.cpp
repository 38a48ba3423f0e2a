// The catalogue service: publist requests and answers, the merge, the
// per-user maps and the derived lists, against the demo publisher and
// against a test server that serves prepared answers.
#include "DemoPublisher.h"
#include "PubstoreFixture.h"
#include "TestHttpServer.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/GenreModel.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {
// Makes one publication element. The first arg fills both %1 places, so id 3 is named "Issue 3";
// the second call fills address, date and extra attributes in one pass, so a percent sign in one
// of them is not taken for a placeholder. The extra text goes in as it stands and must bring its
// own quoted attributes, such as is_showcase='1'.
QByteArray publication(int id, const QString& date, const QByteArray& extra = {}) {
    return QStringLiteral("<publication id='%1' name='Issue %1' url='%2' date='%3' %4/>")
        .arg(id)
        .arg(issueUrl(id), date, QString::fromUtf8(extra))
        .toUtf8();
}
// The body goes in unescaped and unchecked, so tests can pass unknown elements, bad numbers or
// nothing at all. The text before the body is 30 bytes long, which the tests that cut an answer
// short with left() build on.
QByteArray publist(const QByteArray& body) { return "<?xml version='1.0'?><publist>" + body + "</publist>"; }

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// contents.
QList<int> idsOf(const QList<PublicationModelPtr>& pubs) {
    QList<int> out;
    for (const auto& p : pubs) out << p->id();
    return out;
}
}  // namespace

// Each test sets the answer fields, makes a store with demoStore() or testStore(), and drives it
// with load(). Qt Test runs the private slots in the order of their declaration; a slot ending in
// _data fills the rows for the slot of the same name, and init() and cleanup() run around each
// row. Tests that hand an answer straight to processAnswerInBackground() need neither server.
class TestPubstore : public QObject {
    Q_OBJECT
    PubstoreFixture fx;
    // Keeps a log of its requests as JSON objects with path, query, headers and status. The tests
    // read from it what the store really sent.
    DemoPublisher demo;
    // Its catalogue route reads the fields below when a request arrives, so changing one of them
    // between two loads changes the next answer.
    TestHttpServer server;
    QByteArray body;       // what the test server answers
    int status = 200;
    QByteArray etag;       // the test server's ETag header, none when empty
    QList<QByteArray> moreEtags;  // further ETag headers of the same answer
    TestHttpResponse stalled;     // the answer given instead while useStalled
    bool useStalled = false;
    // Counts pubstoreUpdated announcements since the last makeStore(). A refused load adds none,
    // while a failed or "not modified" one does, so the number tells these outcomes apart.
    int updates = 0;

    // The account comes from the demo publisher's settings, so the same login is served by the
    // demo and can serve as the key into the stored maps.
    QString account() const { return DemoPublisher::settings().value("accountName").toString(); }
    QString accountPassword() const { return DemoPublisher::settings().value("accountPassword").toString(); }

    // A store aimed at a publist address, for the account in "lastLogin".
    Pubstore* makeStore(const QUrl& publistUrl) {
        // The address and application id are put in place before the store is asked for, and the
        // login before that too, since the per-user map is looked up by user name.
        AP* ap = AP::i();
        // With this off the request goes to loginScript. hostBasedServerPath turns it on after
        // this call, because a later makeStore() would switch it off again.
        ap->usingAllEntities = false;
        // An empty QUrl gives an empty string here, which is how a test gets a store without an
        // address.
        ap->loginScript = publistUrl.toString();
        ap->appStoreID = "com.kelbrin.soravel";
        // A login that is already there stays. After a restart within a test the store therefore
        // comes back for the same user, and that user's stored map is the one in use.
        if (LastLoginStore::username().isEmpty()) LastLoginStore::store(account(), accountPassword());
        // Tests that need other settings call fx.store(settings) first and rely on this call
        // handing back that same store, with its timeouts or parse limit.
        Pubstore* store = fx.store();
        updates = 0;
        store->pubstoreUpdated.add([this] { ++updates; }, this);
        return store;
    }
    Pubstore* demoStore() { return makeStore(demo.url("getPublications.php")); }
    Pubstore* testStore() { return makeStore(server.url("/getPublications.php")); }

    // Loads and waits for the end of the request.
    bool load(Pubstore* store, bool useEtag = true, const QString& user = {}, const QString& password = {}) {
        // An empty user and password mean the stored login. Other values ask for the catalogue of
        // that user, and the tests expect them to become the stored login only once the server has
        // accepted them.
        store->loadPublist(useEtag, user, password);
        // loadPublist has to report loading before it returns. Without this check a call that
        // started nothing would pass the wait below at once and look like a finished load. True
        // means that the load ended, not that it succeeded: timeouts, refusals and unreadable
        // answers give true as well.
        if (!store->pubsLoading()) return false;
        return QTest::qWaitFor([store] { return !store->pubsLoading(); }, 15000);
    }
    // Leaves out requests for other paths. As init() clears the log, index 0 is the first
    // catalogue request of the running test, index 1 the second, and so on.
    QJsonArray publistRequests() const {
        QJsonArray out;
        for (const auto& r : demo.requests())
            if (r.toObject().value("path").toString() == "/getPublications.php") out.append(r);
        return out;
    }
    // Sees only a scan that ends after this call, so it has to follow the load closely. The
    // listener writes to scans by reference and is added with ctx as its owner; ctx is declared
    // after scans and so is destroyed before it.
    bool waitForScan(Pubstore* store) {
        int scans = 0;
        QObject ctx;
        store->ownedPubsUpdated.add([&] { ++scans; }, &ctx);
        return QTest::qWaitFor([&] { return scans > 0; }, 5000);
    }

private slots:
    // Both servers start once and serve the whole class. The route is a function rather than a
    // fixed answer, because body, status and ETag differ from test to test and often from load to
    // load.
    void initTestCase() {
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        QVERIFY(server.listen());
        server.route("/getPublications.php", [this](const TestHttpRequestRecord&) {
            // The prepared answer goes out whole, with its own status, headers and timing; body,
            // status and etag are not looked at in this case.
            if (useStalled) return stalled;
            TestHttpResponse r = TestHttpResponse::text(body, status, "text/xml");
            if (!etag.isEmpty()) r.addHeader("ETag", etag);
            // Adds further headers of the same name instead of replacing the first one, which
            // gives the repeated ETag that etagIsTheFirstHeader needs.
            for (const QByteArray& more : moreEtags) r.addHeader("ETag", more);
            return r;
        });
    }
    // Runs before each data row too, so a row cannot inherit an answer from the one before. The
    // stalled answer itself is left as it is, since it has no effect while useStalled is false;
    // updates is reset in makeStore().
    void init() {
        fx.setUp();
        demo.clearLog();
        server.clearRequests();
        status = 200;
        etag.clear();
        moreEtags.clear();
        useStalled = false;
        body.clear();
    }
    void cleanup() { fx.tearDown(); }

    // Before the account file has named the catalogue's address (the first
    // load at start-up), nothing is sent and no failed load is logged; the
    // stored catalogue is shown as after any load.
    void aLoadWithoutAnAddressSendsNothingAndLogsNoFailure() {
        Pubstore* store = makeStore(QUrl());
        // Static, because a message handler is a plain function pointer and its lambda cannot
        // capture. A static local can be used without a capture. It outlives the test, so it is
        // emptied first.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
        // Called directly and not through load(), which would report a failure if the call were
        // already over on return. Here both a load that ends at once and one that ends later are
        // fine.
        store->loadPublist(false);
        QTRY_VERIFY(!store->pubsLoading());
        qInstallMessageHandler(previous);
        QVERIFY(store->pubsReady());
        QCOMPARE(updates, 1);
        // Looks for the wording of the log message for a failed load. Other messages logged in the
        // meantime are allowed.
        for (const QString& l : lines) QVERIFY2(!l.contains("not loaded"), qPrintable(l));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(publistRequests().isEmpty());
    }

    // --- against the demo publisher

    void loadsWithEtagThenNotModified() {
        // Three loads in a row: the first has no ETag to send and gets everything, the second
        // sends the kept one and gets 304, the third is told not to use it and gets 200 again.
        // They are requests 0, 1 and 2 in the demo publisher's log.
        Pubstore* store = demoStore();
        QVERIFY(load(store));
        QCOMPARE(updates, 1);
        QVERIFY(store->pubsReady());
        QVERIFY(store->allPubs().size() >= 10);
        // The "etag" value is a map from user name to ETag, so each user has a validator for their
        // own catalogue. The "entities" store is keyed by user name in the same way.
        const QString etag = LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString();
        QVERIFY(!etag.isEmpty());
        QVERIFY(LocalStore::named("entities")->contains(account()));
        QVERIFY(!publistRequests().at(0).toObject().value("headers").toObject().contains("if-none-match"));
        const QString query = publistRequests().at(0).toObject().value("query").toString();
        QVERIFY2(query.contains("username=" + account()) && query.contains("isGoogle=false") &&
                     query.contains("appID=com.kelbrin.soravel"), qPrintable(query));

        // The demo catalogue has its own picker and marks its showcase edition.
        QVERIFY(store->pickerModel() && store->pickerModel()->id() == 300);
        // A container named "default" is one the reader made itself. The demo catalogue brings a
        // picker and categories of its own, so there must be none.
        for (const auto& c : store->allContainers()) QVERIFY(c->name() != "default");
        QCOMPARE(store->showcaseModel()->pubs.size(), 1);
        QVERIFY(store->showcaseModel()->pubs.first()->is_showcase());
        // The list is sorted newest first. Every issue before the showcase one must be unmarked,
        // otherwise a newer marked issue has been passed over; after it, older marked issues are
        // allowed.
        for (const auto& p : store->allPubs()) {
            if (p == store->showcaseModel()->pubs.first()) break;
            QVERIFY(!p->is_showcase());  // the newest marked one
        }

        const auto before = store->allPubs();
        auto first = before.first();
        // Local state on one object shows whether the next loads keep the object or build another
        // with the same id.
        first->setFavorite(true);
        QVERIFY(load(store));
        // A "not modified" answer is announced too, although the catalogue stays the same, so
        // listeners can count on a signal at the end of such a load.
        QCOMPARE(updates, 2);
        const QJsonObject second = publistRequests().at(1).toObject();
        QCOMPARE(second.value("headers").toObject().value("if-none-match").toString(), etag);
        QCOMPARE(second.value("status").toInt(), 304);
        QCOMPARE(store->allPubs().size(), before.size());
        QVERIFY(store->allPubs().contains(first));
        QVERIFY(first->favorite());
        QVERIFY(store->pubsReady());

        // Without the ETag the whole publist comes again and the objects stay.
        QVERIFY(load(store, false));
        QCOMPARE(publistRequests().at(2).toObject().value("status").toInt(), 200);
        QVERIFY(store->entity(first->id()) == first);
        QVERIFY(first->favorite());
    }

    // With usingAllEntities the address is built from the host and not from loginScript. The host
    // ends in a slash, so joining it carelessly would give "//publist/allEntities"; the logged
    // path must have a single one.
    void hostBasedServerPath() {
        Pubstore* store = demoStore();
        AP::i()->usingAllEntities = true;
        AP::i()->host = demo.baseUrl().toString();  // ends in "/"
        QVERIFY(load(store));
        const QJsonArray seen = demo.requests();
        QCOMPARE(seen.last().toObject().value("path").toString(), QString("/publist/allEntities"));
        QVERIFY(store->allPubs().size() >= 10);
    }

    // Loads the account's catalogue first and then asks with a wrong login. The refusal must cost
    // nothing: the map, the stored login and the number of announcements stay as they were, and
    // only pubsReady turns false and an alert appears.
    void errorAnswerShowsReasonAndKeepsMap() {
        Pubstore* store = demoStore();
        QVERIFY(load(store));
        const EntityMap before = store->entityMap();
        QVERIFY(load(store, false, "nobody@example", "wrong"));
        QCOMPARE(updates, 1);
        QVERIFY(!store->pubsReady());
        QCOMPARE(fx.alerts().size(), 1);
        QVERIFY(!fx.alerts().first().message.isEmpty());
        // Makes sure the refused request carried the other user's name. Had the store used the
        // stored login, the demo would have served it and there would be no refusal to look at.
        const QByteArray answer = publistRequests().at(1).toObject().value("query").toString().toUtf8();
        QVERIFY(answer.contains("nobody"));
        QCOMPARE(fx.alerts().first().title, RM::s("general.error"));
        QCOMPARE(store->entityMap(), before);
        QCOMPARE(LastLoginStore::username(), account());
        // The next load is served.
        QVERIFY(load(store, false));
        QCOMPARE(updates, 2);
    }

    void errorReasonIsTheServers() {
        // The reason holds an escaped ampersand, so the checks below also show that the text is
        // unescaped once. Both the alert and the refusal, which is a pair of kind and text, must
        // carry the same wording.
        body = "<publist error=\"true\" reason=\"Abo abgelaufen &amp; gesperrt\"/>";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QCOMPARE(fx.alerts().size(), 1);
        QCOMPARE(fx.alerts().first().message, QString("Abo abgelaufen & gesperrt"));
        QCOMPARE(fx.refusals.size(), 1);
        QCOMPARE(fx.refusals.first().first, CatalogueRefusal::ErrorAnswer);
        QCOMPARE(fx.refusals.first().second, QString("Abo abgelaufen & gesperrt"));
        QCOMPARE(updates, 0);
        QVERIFY(!store->pubsLoading());
    }

    // A refusal without a reason still tells the user something readable.
    void errorWithoutReasonHasALocalizedMessage() {
        body = "<publist error=\"true\"/>";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QCOMPARE(fx.refusals.size(), 1);
        QCOMPARE(fx.refusals.first().second, RM::s("pubstore.catalogueRefused"));
        // Guards the comparison above, which would also hold if the text lookup had no entry and
        // handed back the key itself.
        QVERIFY(fx.refusals.first().second != "pubstore.catalogueRefused");
        QCOMPARE(fx.alerts().size(), 1);
        QCOMPARE(fx.alerts().first().message, fx.refusals.first().second);
    }

    // The answer's ETag is its first ETag header, also when the header
    // comes more than once (and then reaches the reader joined).
    void etagIsTheFirstHeader_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QList<QByteArray>>("more");
        QTest::addColumn<QString>("kept");
        QTest::newRow("one") << QByteArray("\"a1\"") << QList<QByteArray>{} << "\"a1\"";
        QTest::newRow("two") << QByteArray("\"a1\"") << QList<QByteArray>{"\"b2\""} << "\"a1\"";
        // The joined header has commas both inside and between the tags. Cutting at the first
        // comma would keep W/"a, so the reader has to respect the quotes; in the unquoted row the
        // first comma does end the tag.
        QTest::newRow("weak with comma") << QByteArray("W/\"a, 1\"") << QList<QByteArray>{"\"b2\"", "\"c3\""}
                                         << "W/\"a, 1\"";
        QTest::newRow("unquoted") << QByteArray("a1") << QList<QByteArray>{"b2"} << "a1";
    }
    void etagIsTheFirstHeader() {
        QFETCH(QByteArray, first);
        QFETCH(QList<QByteArray>, more);
        QFETCH(QString, kept);
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = first;
        moreEtags = more;
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), kept);
        QVERIFY(load(store));
        // The kept value must go back byte for byte, weak prefix and quotes included, or the
        // server could not match it.
        QCOMPARE(server.requests().last().header("If-None-Match"), kept.toUtf8());
    }

    // A request that stalls, or drips past its deadline, ends as a failed
    // load: the previous catalogue and ETag stay, and the next refresh runs.
    void stalledRequestTimesOut_data() {
        QTest::addColumn<int>("stallAfter");
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<int>("delayMs");
        // The 5000 ms delay is longer than the 400 ms idle limit set in the test. "Body stops"
        // meets the same limit after 20 bytes. The last row sends something every 100 ms, so the
        // idle limit is never reached and the 1500 ms deadline has to end the request; -1 means no
        // stall.
        QTest::newRow("no answer") << -1 << 0 << 5000;
        QTest::newRow("body stops") << 20 << 0 << 0;
        QTest::newRow("drip past the deadline") << -1 << 100 << 0;
    }
    void stalledRequestTimesOut() {
        QFETCH(int, stallAfter);
        QFETCH(int, dripMs);
        QFETCH(int, delayMs);
        Pubstore::Settings settings;
        settings.idleTimeoutMs = 400;
        settings.deadlineMs = 1500;
        // Makes the store with the short limits before testStore() asks for it.
        fx.store(settings);
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = "\"one\"";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        stalled = TestHttpResponse::text(publist(publication(2, "2026-02-01 00:00:00")), 200, "text/xml");
        stalled.addHeader("ETag", "\"two\"");
        stalled.stallAfter = stallAfter;
        stalled.dripIntervalMs = dripMs;
        stalled.delayMs = delayMs;
        useStalled = true;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(load(store, false));
        // Under the 5000 ms delay of the first row, so the load cannot have ended by waiting for
        // the answer, with room above the 1500 ms deadline for a slow machine.
        QVERIFY(clock.elapsed() < 4000);
        // A timed-out load still announces, and what it announces is the previous catalogue. The
        // checks that follow expect issue 1 and its ETag, not issue 2 from the stalled answer.
        QCOMPARE(updates, 2);
        QCOMPARE(idsOf(store->allPubs()), QList<int>{1});
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), QString("\"one\""));
        useStalled = false;
        body = publist(publication(3, "2026-03-01 00:00:00"));
        QVERIFY(load(store, false));
        QCOMPARE(idsOf(store->allPubs()), QList<int>{3});
    }

    // The catalogue of an answer could not be written: its ETag does not
    // reach the file either, so that the next start asks for the whole
    // publist instead of taking "not modified" over the previous catalogue.
    void etagStaysOutOfTheFileWhenItsCatalogueIsNotWritten() {
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = "\"one\"";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        // Waits until the first catalogue is written. Otherwise the failure armed below could hit
        // that write, and the second catalogue would reach the file.
        QTRY_VERIFY(!LocalStore::named("entities")->isWritingInBackground());
        body = publist(publication(2, "2026-02-01 00:00:00"));
        etag = "\"two\"";
        LocalStore::failNextFlushForTests();
        QVERIFY(load(store, false));
        QTRY_VERIFY(!LocalStore::named("entities")->isWritingInBackground());
        // Goes back to what is on disk. The second ETag must not be there: sent with the next
        // request it could bring a 304 while the file still holds only issue 1.
        fx.restartWithoutFlush();
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), QString("\"one\""));
    }

    // While an answer's body is still arriving, its ETag is not stored yet:
    // were the reader to end then, the next start must not take "not
    // modified" over the previous catalogue.
    void etagIsStoredOnlyWithItsCatalogue() {
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = "\"one\"";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        stalled = TestHttpResponse::text(publist(publication(2, "2026-02-01 00:00:00")), 200, "text/xml");
        stalled.addHeader("ETag", "\"two\"");
        // Spreads the body over time while the headers come first, which opens the gap between
        // knowing the ETag and having the catalogue.
        stalled.dripIntervalMs = 2;
        useStalled = true;
        store->loadPublist(false);
        QVERIFY(QTest::qWaitFor([&] { return server.requests().size() >= 2; }, 5000));
        QTest::qWait(100);  // the headers are in, the body is dripping
        // Shows that the test looks at the right moment. Had the body already arrived, the old
        // ETag on the next line would no longer be expected.
        QVERIFY(store->pubsLoading());
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), QString("\"one\""));
        QVERIFY(QTest::qWaitFor([store] { return !store->pubsLoading(); }, 15000));
        QCOMPARE(idsOf(store->allPubs()), QList<int>{2});
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), QString("\"two\""));
        useStalled = false;
    }

    // Issue addresses other than http and https are never kept from the
    // catalogue; the rest of the catalogue works as before.
    void nonWebIssueUrlsAreDropped() {
        // Issue 2 has a file address and issue 3 the same scheme in capitals, so a case-sensitive
        // test of the scheme would let the third one through. Issue 1 is the control with an
        // ordinary address.
        body = publist(publication(1, "2026-01-01 00:00:00") +
                       "<publication id='2' name='Local' url='file:///etc/passwd/x.zip' date='2026-02-01 00:00:00'/>"
                       "<publication id='3' url='FILE:" + fx.path("x/x.zip").toUtf8() + "' date='2026-03-01 00:00:00'/>");
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QCOMPARE(store->allPubs().size(), 3);
        auto one = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        QCOMPARE(one->guid(), uuid(1));
        for (int id : {2, 3}) {
            auto pub = std::dynamic_pointer_cast<PublicationModel>(store->entity(id));
            QVERIFY(pub);
            // The issue itself stays in the catalogue, with its name, and only the address is
            // emptied. The guid comes from the address, so without one hasSafeGuid() is false.
            QCOMPARE(pub->url(), QString(""));
            QVERIFY(!pub->hasSafeGuid());
        }
        QCOMPARE(std::dynamic_pointer_cast<PublicationModel>(store->entity(2))->name(), QString("Local"));
    }

    // A large answer is read away from the UI thread; the result is the
    // same, and a service that goes while it is read takes nothing down.
    void largeAnswerIsReadInTheBackground() {
        Pubstore::Settings settings;
        // One byte is enough to make any answer here count as large, so even 50 issues take the
        // path through the worker.
        settings.backgroundParseBytes = 1;
        fx.store(settings);
        QByteArray pubs;
        for (int i = 1; i <= 50; ++i) pubs += publication(i, "2026-01-01 00:00:00");
        // The category names issue 2 before issue 1, and the check expects {2, 1}: the order of
        // the answer has to survive the worker.
        body = publist(pubs + "<category id='100'><entity id='2'/><entity id='1'/></category>");
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QCOMPARE(store->allPubs().size(), 50);
        QCOMPARE(store->entity(100) ? std::dynamic_pointer_cast<ContainerBase>(store->entity(100))->entityIds()
                                    : QList<int>{},
                 (QList<int>{2, 1}));
        QCOMPARE(updates, 1);
        // The second half drops the store while an answer is under way. The request must have
        // reached the server first, and the final wait gives late events time to arrive at an
        // object that is gone. Getting to the end without a crash is the check.
        store->loadPublist(false);
        QTRY_VERIFY(server.requestCount("/getPublications.php") == 2);
        QTest::qWait(20);
        fx.dropStore();
        QTest::qWait(200);
    }

    // What the worker made reaches the UI thread: the new issues live there,
    // the result is announced there, and the new issues are watched like any
    // other (a change of their local state reaches the store).
    void backgroundResultIsHandedToTheUiThread() {
        Pubstore* store = fx.store();
        QThread* const ui = QThread::currentThread();
        // Collects the thread of each announcement. Comparing with a list of exactly one entry
        // checks both that it came on the UI thread and that it came once.
        QList<QThread*> announcedOn;
        store->pubstoreUpdated.add([&] { announcedOn.append(QThread::currentThread()); }, this);
        QByteArray pubs;
        for (int i = 1; i <= 300; ++i) pubs += publication(i, "2026-01-01 00:00:00");
        // Hands the answer over directly, with the user it belongs to. The result is stored under
        // "anna", which is why the last check reads that user's map.
        store->processAnswerInBackground(publist(pubs + "<category id='1000'><entity id='1'/></category>"), "anna", "pw");
        QVERIFY(store->pubsLoading());
        QTRY_VERIFY(!store->pubsLoading());
        QCOMPARE(announcedOn, QList<QThread*>{ui});
        QCOMPARE(store->allPubs().size(), 300);
        // A QObject belongs to the thread that made it until it is moved. Issues left on the
        // worker's thread would have no event loop to serve them once it ends, and could not be
        // used properly from here.
        for (const auto& pub : store->allPubs()) QCOMPARE(pub->thread(), ui);
        QCOMPARE(store->entity(1000)->asObject()->thread(), ui);
        auto pub = std::dynamic_pointer_cast<PublicationModel>(store->entity(7));
        // No load and no wait follow this change, so the stored copy can only show it if the store
        // listens to issues made by the worker.
        pub->setStatus(DownloadStatus::COMPLETED);
        QCOMPARE(PubstoreFixture::storedEntity<PublicationModel>("anna", 7)->status(), DownloadStatus::COMPLETED);
    }

    // Answers handed over while one is read: one build runs at a time, and
    // of those waiting only the latest is applied; a map replaced while an
    // answer is read gets that answer merged into it.
    void answersHandedOverWhileOneIsRead() {
        Pubstore* store = fx.store();
        int announced = 0;
        store->pubstoreUpdated.add([&] { ++announced; }, this);
        // The first answer starts a build. The second has to wait, and the third takes its place
        // before it gets a turn.
        store->processAnswerInBackground(publist(publication(1, "2026-01-01 00:00:00")), "anna", "pw");
        store->processAnswerInBackground(publist(publication(2, "2026-01-01 00:00:00")), "anna", "pw");
        store->processAnswerInBackground(publist(publication(3, "2026-01-01 00:00:00") +
                                                 publication(4, "2026-01-01 00:00:00")), "anna", "pw");
        QTRY_VERIFY(!store->pubsLoading());
        QTest::qWait(50);
        QCOMPARE(idsOf(store->allPubs()), (QList<int>{3, 4}));
        QVERIFY(!store->entity(2));
        // The final map alone would not tell whether the second answer was applied, since the
        // third drops issue 2 anyway. Three applied answers would announce three times; the first
        // one may or may not be announced, hence one or two.
        QVERIFY(announced >= 1 && announced <= 2);

        // The map is replaced while the next answer is read: the issue set
        // in the replaced map keeps its object and its local state.
        auto kept = std::make_shared<PublicationModel>();
        kept->setId(4);
        kept->setFavorite(true);
        store->processAnswerInBackground(publist(publication(4, "2026-01-01 00:00:00") +
                                                 publication(5, "2026-01-01 00:00:00")), "anna", "pw");
        // Replaces the map after the build has begun. The merge therefore has to use the map found
        // when the result arrives: issue 4 takes its name from the answer but keeps its object and
        // favourite mark, 5 is added, and 3, in neither of the two, is gone.
        store->setEntityMap({{4, kept}});
        QTRY_VERIFY(!store->pubsLoading());
        QVERIFY(store->entity(4) == kept);
        QVERIFY(kept->favorite());
        QCOMPARE(kept->name(), QString("Issue 4"));
        QVERIFY(!store->entity(3));
        QVERIFY(store->entity(5));
    }

    // The service goes while an answer is read: nothing is applied, nothing
    // is announced, and the issues made meanwhile go with it.
    void serviceDestroyedWhileAnAnswerIsRead() {
        Pubstore* store = fx.store();
        int announced = 0;
        // Outlives the store on purpose, so that a late announcement would still be counted and
        // would fail the test.
        QObject listener;
        store->pubstoreUpdated.add([&] { ++announced; }, &listener);
        QByteArray pubs;
        // Many issues keep the worker busy long enough for the store to be dropped while it is
        // still building.
        for (int i = 1; i <= 5000; ++i) pubs += publication(i, "2026-01-01 00:00:00");
        store->processAnswerInBackground(publist(pubs), "anna", "pw");
        QVERIFY(store->pubsLoading());
        fx.dropStore();
        QTest::qWait(100);
        QCOMPARE(announced, 0);
        QVERIFY(PubstoreFixture::storedEntity<PublicationModel>("anna", 1) == nullptr);
    }

    // The second call asks for another user, which makes a queued or mixed-up request visible:
    // either a second entry in the log or a changed login. The short wait at the end leaves time
    // for a late one to show.
    void secondCallWhileLoadingIsDropped() {
        Pubstore* store = demoStore();
        store->loadPublist(false);
        store->loadPublist(false, "reader@kelbrin.example", "morning-paper");
        QTRY_VERIFY_WITH_TIMEOUT(!store->pubsLoading(), 15000);
        QTest::qWait(100);
        QCOMPARE(publistRequests().size(), 1);
        QCOMPARE(LastLoginStore::username(), account());
    }

    // Goes from the account to the user and back. The same issue id exists in both catalogues, so
    // a shared map would carry the favourite mark over to the other user or lose it on the way
    // back.
    void mapsAreKeptPerUser() {
        const QJsonObject user = DemoPublisher::settings().value("users").toArray().at(0).toObject();
        Pubstore* store = demoStore();
        QVERIFY(load(store));
        QVERIFY(!store->entity(103));  // the subscriber category is not the account's
        auto accountIssue = store->allPubs().first();
        accountIssue->setFavorite(true);
        accountIssue->setLastPageViewed("News:2");

        QVERIFY(load(store, false, user.value("username").toString(), user.value("password").toString()));
        QCOMPARE(LastLoginStore::username(), user.value("username").toString());
        QVERIFY(store->entity(103));
        auto userIssue = std::dynamic_pointer_cast<PublicationModel>(store->entity(accountIssue->id()));
        // Same id but another object: each user's map has its own issues, so local state set for
        // one cannot show for the other.
        QVERIFY(userIssue && userIssue != accountIssue);
        QVERIFY(!userIssue->favorite());
        QCOMPARE(LastLoginStore::password().value_or(QString()), user.value("password").toString());

        QVERIFY(load(store, false, account(), accountPassword()));
        // Back at the account the very same object must return, since views may still hold it from
        // before the switch.
        QVERIFY(store->entity(accountIssue->id()) == accountIssue);
        QVERIFY(accountIssue->favorite());

        // Both maps survive a restart.
        fx.restartWithoutFlush();
        auto back = fx.storedEntity<PublicationModel>(account(), accountIssue->id());
        QVERIFY(back && back->favorite());
        QCOMPARE(back->last_page_viewed(), QString("News:2"));
        QVERIFY(LocalStore::named("entities")->contains(user.value("username").toString()));
    }

    void etagNeedsAStoredMap() {
        // Puts an ETag in place without a load, as if the map had been lost while the validator
        // stayed. Sending it then could bring a 304 with no catalogue to fall back on.
        LocalStore::named("rzstore")->setValue("etag", QVariantMap{{account(), "\"abc\""}});
        body = publist(publication(1, "2026-01-01 00:00:00"));
        Pubstore* store = testStore();
        // Construction made an empty map for the account: it counts as stored.
        LocalStore::named("entities")->remove(account());
        QVERIFY(load(store));
        QVERIFY(server.requests().last().header("If-None-Match").isEmpty());
        // Now the map is stored: the kept ETag goes with the request.
        QVERIFY(load(store));
        // The answer before carried no ETag header, as etag is empty here. It must not have wiped
        // the value kept from earlier.
        QCOMPARE(server.requests().last().header("If-None-Match"), QByteArray("\"abc\""));
    }

    // --- prepared answers

    // An answer whose catalogue could not be read leaves the ETag as it was, so
    // the next conditional request fetches the catalogue instead of "not modified".
    void etagOfUnreadAnswerIsNotKept_data() {
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("keptEtag");
        const QByteArray good = publist(publication(1, "2026-01-01 00:00:00"));
        // 40 bytes end inside the first publication tag, 10 characters after the opening of the
        // publist, so the XML breaks off in the middle of a name.
        QTest::newRow("truncated") << 200 << good.left(40) << "\"one\"";
        QTest::newRow("not xml") << 200 << QByteArray("<html><body>Bad gateway") << "\"one\"";
        QTest::newRow("read") << 200 << good << "\"two\"";
        // A refusal is an answer that could be read, so unlike the damaged rows it does replace
        // the ETag. The catalogue stays in all four rows.
        QTest::newRow("error answer") << 200 << QByteArray("<publist error='true' reason='no'/>") << "\"two\"";
    }
    void etagOfUnreadAnswerIsNotKept() {
        QFETCH(int, answerStatus);
        QFETCH(QByteArray, answer);
        QFETCH(QString, keptEtag);
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = "\"one\"";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        status = answerStatus;
        body = answer;
        etag = "\"two\"";
        QVERIFY(load(store, false));
        QCOMPARE(LocalStore::named("rzstore")->value("etag").toMap().value(account()).toString(), keptEtag);
        QCOMPARE(idsOf(store->allPubs()), QList<int>{1});
    }

    // Without an ETag before, an unread answer leaves none.
    void etagOfUnreadFirstAnswerIsDropped() {
        // The tag is never closed, so the answer is unreadable from its only element on. There is
        // no older ETag to keep, and the account must not get an entry at all.
        body = "<publist><publication id='1'";
        etag = "\"one\"";
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QVERIFY(!LocalStore::named("rzstore")->value("etag").toMap().contains(account()));
    }

    // The reader adds a category when the answer has neither category nor genre, and a picker when
    // there are at least two of them and no picker. One category alone needs neither. A genre
    // counts as a category here, which is why "two categories" holds one of each.
    void defaultContainers_data() {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<QString>("expected");  // "category", "picker" or "none"
        const QByteArray pubs = publication(1, "2026-01-01 00:00:00") + publication(2, "2026-02-01 00:00:00");
        QTest::newRow("issues only") << pubs << "category";
        QTest::newRow("two categories") << pubs + "<category id='10'><entity id='1'/></category><genre id='11'/>"
                                        << "picker";
        QTest::newRow("one category") << pubs + "<category id='10'/>" << "none";
        QTest::newRow("two with picker") << pubs + "<category id='10'/><category id='11'/><picker id='12'/>"
                                         << "none";
        QTest::newRow("empty") << QByteArray() << "category";
    }
    void defaultContainers() {
        QFETCH(QByteArray, entities);
        QFETCH(QString, expected);
        body = publist(entities);
        Pubstore* store = testStore();
        QVERIFY(load(store));
        QList<ContainerBasePtr> defaults;
        // The name is how the test tells containers made by the reader from those of the answer;
        // none of the prepared elements carries it.
        for (const auto& c : store->allContainers())
            if (c->name() == "default") defaults << c;
        if (expected == "none") {
            QVERIFY(defaults.isEmpty());
            return;
        }
        QCOMPARE(defaults.size(), 1);
        const auto made = defaults.first();
        QVERIFY(store->entity(made->id()) == made);
        if (expected == "category") {
            QVERIFY(std::dynamic_pointer_cast<CategoryModel>(made));
            // Issue 2 is the newer one, yet the category lists {1, 2}: it does not follow the
            // newest-first order of allPubs(). For the empty answer the category exists but holds
            // nothing.
            QCOMPARE(made->entityIds(), idsOf(store->allPubs()).isEmpty() ? QList<int>{} : (QList<int>{1, 2}));
            QVERIFY(!store->pickerModel());
        } else {
            QVERIFY(store->pickerModel() == made);
            QCOMPARE(made->entityIds(), (QList<int>{10, 11}));
        }
    }

    // A container the reader made never takes the id of a later server entity.
    void generatedIdsNeverCollide() {
        body = publist(publication(1, "2026-01-01 00:00:00"));
        Pubstore* store = testStore();
        QVERIFY(load(store));
        const int generated = store->allContainers().first()->id();
        QVERIFY(generated != 1);
        // The server now uses the very id the reader had given its container. The issue must win
        // the id and the container must move to another, without leaving a second container
        // behind.
        body = publist(publication(1, "2026-01-01 00:00:00") + publication(generated, "2026-02-01 00:00:00"));
        QVERIFY(load(store));
        QVERIFY(std::dynamic_pointer_cast<PublicationModel>(store->entity(generated)));
        QCOMPARE(store->allPubs().size(), 2);
        QCOMPARE(store->allContainers().size(), 1);
        QCOMPARE(store->allContainers().first()->entityIds().size(), 2);
        // Stored and read back, the generated container is still recognised as ours.
        const int again = store->allContainers().first()->id();
        fx.restartWithoutFlush();
        store = testStore();
        // Repeats the collision after a restart. If the stored container were taken for a server
        // entity, it would hold on to the id and the issue could not have it.
        body = publist(publication(again, "2026-01-01 00:00:00"));
        QVERIFY(load(store));
        QVERIFY(std::dynamic_pointer_cast<PublicationModel>(store->entity(again)));
    }

    void showcase_data() {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<QList<int>>("shown");
        QByteArray marked, three, seven;
        for (int i = 1; i <= 5; ++i) marked += publication(i, QString("2026-0%1-01 00:00:00").arg(i), "is_showcase='1'");
        marked += publication(9, "2026-09-01 00:00:00");
        for (int i = 1; i <= 3; ++i) three += publication(i, QString("2026-0%1-01 00:00:00").arg(i));
        for (int i = 1; i <= 7; ++i) seven += publication(i, QString("2026-0%1-01 00:00:00").arg(i));
        // Issue 9 is newer than the five marked ones but not marked, so it must not be picked. Of
        // the marked ones only the newest, 5, is shown.
        QTest::newRow("five marked") << marked << QList<int>{5};
        QTest::newRow("three unmarked") << three << QList<int>{3, 2, 1};
        // Without marks the newest five are shown, newest first: 7 down to 3, while 2 and 1 are
        // left out. With fewer than five, all of them appear.
        QTest::newRow("seven unmarked") << seven << QList<int>{7, 6, 5, 4, 3};
        QTest::newRow("none") << QByteArray() << QList<int>{};
    }
    void showcase() {
        QFETCH(QByteArray, entities);
        QFETCH(QList<int>, shown);
        body = publist(entities);
        Pubstore* store = testStore();
        int notices = 0;
        // Counts changes of this one property. The second load brings the same catalogue, and
        // still the model has to be replaced and announced, so listeners must not keep the old
        // one.
        listen(store, PropertyChangeEvent::Type, [&](Event& e) {
            if (static_cast<PropertyChangeEvent&>(e).property() == "showcaseModel") ++notices;
        }, this);
        QVERIFY(load(store));
        QCOMPARE(idsOf(store->showcaseModel()->pubs), shown);
        QVERIFY(load(store));
        QCOMPARE(notices, 2);  // replaced after every load
        if (!store->allPubs().isEmpty()) QCOMPARE(store->getLatestPub(), store->allPubs().first());
    }

    void mergeKeepsIdentityAndLocalState() {
        // Issue 1 has an empty issue id, issue 2 a filled one. Only the first comes again, so the
        // test covers an edition change that must not count as new as well as an issue that
        // disappears.
        body = publist(publication(1, "2026-01-01 00:00:00", "issue_id='' edition_id='a'") +
                       publication(2, "2026-01-01 00:00:00", "issue_id='x' edition_id='a'") +
                       "<category id='10'><entity id='1'/></category>");
        Pubstore* store = testStore();
        QVERIFY(load(store));
        auto one = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        auto cat = store->entity(10);
        one->setFavorite(true);
        // Makes the issue look downloaded, so that taking the change for a new edition would have
        // local state to throw away.
        one->setPercentDownloaded(100);
        // Same id, other edition but no issue id: not a new edition. Issue 2 is
        // dropped; the category's element now comes as a genre but stays a category.
        body = publist(publication(1, "2026-01-01 00:00:00", "issue_id='' edition_id='b'").replace("Issue 1", "Renamed") +
                       "<genre id='10' name='Cat'/>");
        QVERIFY(load(store));
        QVERIFY(store->entity(1) == one);
        QCOMPARE(one->name(), QString("Renamed"));
        QVERIFY(one->favorite());
        QVERIFY(!one->newEditionAvailable());
        QVERIFY(!store->entity(2));
        // An id already known as a category keeps its object and its type even though the element
        // is now a genre. Replacing it would cut off whoever holds the old one.
        QVERIFY(store->entity(10) == cat);
        QVERIFY(std::dynamic_pointer_cast<CategoryModel>(store->entity(10)));
    }

    // A new edition under the same id replaces the old one on the device.
    void newEditionRemovesOlderFiles_data() {
        // With a new address the guid changes from uuid(1) to uuid(2), and the files to remove are
        // those of the old guid. With the same address old and new edition share one place on the
        // device, and the old files must go all the same.
        QTest::addColumn<bool>("newUrl");
        QTest::newRow("new url") << true;
        QTest::newRow("same url") << false;
    }
    void newEditionRemovesOlderFiles() {
        QFETCH(bool, newUrl);
        body = publist(publication(1, "2026-01-01 00:00:00", "issue_id='I' edition_id='E1'"));
        // The files are there before the store is, so the scan after the load finds the issue and
        // marks it complete without any download.
        fx.placeIssue(uuid(1));
        Pubstore* store = testStore();
        QVERIFY(load(store));
        auto pub = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        QTRY_VERIFY(store->ownedPubs().contains(pub));
        QVERIFY(pub->is_ready_to_view());
        QCOMPARE(pub->status(), DownloadStatus::COMPLETED);
        pub->setFavorite(true);

        // Same issue id with another edition id, E1 to E2, is what makes an edition new. In
        // mergeKeepsIdentityAndLocalState the issue id is empty and the same kind of change has no
        // effect.
        QByteArray next = publication(1, "2026-01-01 00:00:00", "issue_id='I' edition_id='E2'");
        if (newUrl) next.replace(uuid(1).toUtf8(), uuid(2).toUtf8());
        body = publist(next);
        QVERIFY(load(store));
        QVERIFY(store->entity(1) == pub);
        QVERIFY(pub->newEditionAvailable());
        // The object stays but its local state starts again: favourite, progress and status belong
        // to the old edition.
        QVERIFY(!pub->favorite());
        QCOMPARE(pub->percent_downloaded(), 0);
        QCOMPARE(pub->guid(), newUrl ? uuid(2) : uuid(1));
        // The xml file has to be gone as soon as the load ends, while the folder may be removed a
        // little later. Without the file the leftover folder is not to be taken for a complete
        // issue.
        QVERIFY(!QFile::exists(fx.path(uuid(1) + ".xml")));
        QTRY_VERIFY(!QFileInfo::exists(fx.path(uuid(1))));
        // Waits for a scan that ends after the removal. An earlier one could still have seen the
        // old files.
        QVERIFY(waitForScan(store));
        QVERIFY(!store->ownedPubs().contains(pub));
        QVERIFY(!pub->is_ready_to_view());
        QCOMPARE(pub->status(), QString(""));
        // The queue is told exactly once to stop issue 1, so that a running download of the old
        // edition cannot write its files back.
        QCOMPARE(fx.queue.stops, QList<int>{1});
    }

    // Damaged answers never crash and never lose the stored map.
    void damagedAnswers_data() {
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("mapUnchanged");
        const QByteArray good = publication(1, "2026-01-01 00:00:00") + publication(2, "2026-02-01 00:00:00");
        QTest::newRow("not xml") << 200 << QByteArray("<html><body>Bad gateway") << true;
        QTest::newRow("truncated") << 200 << publist(good).left(60) << true;
        // The length is given because the data begins with a null byte; built as a plain C string
        // the answer would be empty and the row would repeat "empty 200".
        QTest::newRow("binary") << 200 << QByteArray("\x00\xff\xfe<\x01", 5) << true;
        QTest::newRow("server error") << 500 << QByteArray("oops") << true;
        QTest::newRow("empty 200") << 200 << QByteArray() << true;
        QTest::newRow("error without reason") << 200 << QByteArray("<publist error='true'/>") << true;
        // The two issues sit inside elements the reader does not know. They still have to be
        // found, as an issue missing from a readable answer is dropped. The element publicationx
        // only begins like a known name.
        QTest::newRow("unknown elements") << 200
                                          << publist("<news><x a='1'>" + good + "</x></news><publicationx id='5'/>")
                                          << false;
        // Numbers too large for an int, an impossible date and an id that is no number at all. The
        // two good issues come first in the same answer and must not suffer from what follows.
        QTest::newRow("absurd numbers") << 200
                                        << publist(good + "<publication id='1e99' date='0000-00-00 99:99:99'/>"
                                                          "<category id='-99999999999' preview_limit='99999999999'>"
                                                          "<entity id='zz'/></category>")
                                        << false;
        QTest::newRow("missing attributes") << 200 << publist(good + "<publication/><genre/><picker><entity/></picker>")
                                            << false;
    }
    void damagedAnswers() {
        QFETCH(int, answerStatus);
        QFETCH(QByteArray, answer);
        QFETCH(bool, mapUnchanged);
        body = publist(publication(1, "2026-01-01 00:00:00") + publication(2, "2026-02-01 00:00:00"));
        Pubstore* store = testStore();
        QVERIFY(load(store));
        auto one = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        auto two = std::dynamic_pointer_cast<PublicationModel>(store->entity(2));
        one->setFavorite(true);
        const EntityMap before = store->entityMap();

        status = answerStatus;
        body = answer;
        QVERIFY(load(store, false));
        // Holds for answers that were refused or could not be read. The other rows are applied and
        // may add entities, so only the two known issues are compared for them.
        if (mapUnchanged) QCOMPARE(store->entityMap(), before);
        QVERIFY(store->entity(1) == one && store->entity(2) == two);
        QVERIFY(one->favorite());
        QVERIFY(store->allPubs().contains(one) && store->allPubs().contains(two));
        QVERIFY(store->showcaseModel());

        // After a normal end of the application, what is on disk still reads back.
        LocalStore::flushAll();
        fx.restartWithoutFlush();
        auto back = fx.storedEntity<PublicationModel>(account(), 1);
        QVERIFY(back && back->favorite());
        QVERIFY(fx.storedEntity<PublicationModel>(account(), 2));
    }

    // Whether the last load had no usable answer (the store screen tells the
    // reader when it then has nothing to list): a catalogue, "not modified"
    // and a refusal are answers; no connection, a server fault and an
    // unreadable publist are not.
    void lastLoadFailedTellsWhetherAnAnswerWasRead_data() {
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("noConnection");
        QTest::addColumn<bool>("failed");
        const QByteArray good = publist(publication(1, "2026-01-01 00:00:00"));
        QTest::newRow("catalogue") << 200 << good << false << false;
        // The only row loaded with the ETag; the check near the end makes sure it was really sent,
        // as a server should answer 304 only to a conditional request.
        QTest::newRow("not modified") << 304 << QByteArray() << false << false;
        QTest::newRow("refusal") << 200 << QByteArray("<publist error='true' reason='expired'/>") << false << false;
        QTest::newRow("server fault") << 503 << QByteArray("busy") << false << true;
        QTest::newRow("not xml") << 200 << QByteArray("<html><body>Bad gateway") << false << true;
        QTest::newRow("empty 200") << 200 << QByteArray() << false << true;
        QTest::newRow("no connection") << 200 << good << true << true;
    }
    void lastLoadFailedTellsWhetherAnAnswerWasRead() {
        QFETCH(int, answerStatus);
        QFETCH(QByteArray, answer);
        QFETCH(bool, noConnection);
        QFETCH(bool, failed);
        body = publist(publication(1, "2026-01-01 00:00:00"));
        etag = "\"first\"";
        Pubstore* store = testStore();
        QVERIFY(!store->lastLoadFailed());
        QVERIFY(load(store));
        QVERIFY(!store->lastLoadFailed());
        // A failed load first, so that an answer is seen to clear the flag.
        status = 503;
        // Without this step the flag would be false before and after, and the rows that expect
        // false would prove nothing.
        QVERIFY(load(store, false));
        QVERIFY(store->lastLoadFailed());

        status = answerStatus;
        body = answer;
        // Nothing is expected to listen on this local port, so the connection is refused at once
        // and the test does not have to wait for a timeout.
        if (noConnection) AP::i()->loginScript = "http://127.0.0.1:1/getPublications.php";
        QVERIFY(load(store, answerStatus == 304));
        QCOMPARE(store->lastLoadFailed(), failed);
        if (answerStatus == 304) QCOMPARE(server.requests().last().headers.value("if-none-match"), etag);
        // Holds in every row: either the answer has the same single issue or the previous
        // catalogue stays.
        QCOMPARE(idsOf(store->allPubs()), QList<int>{1});
    }

    void failedRequestUsesStoredMap() {
        body = publist(publication(1, "2026-01-01 00:00:00"));
        Pubstore* store = testStore();
        QVERIFY(load(store));
        // Drops what is in memory, so the issue found below must come from the stored map. The
        // failed load still counts as ready and is announced once.
        fx.restartWithoutFlush();
        AP::i()->loginScript = "http://127.0.0.1:1/getPublications.php";
        store = makeStore(QUrl("http://127.0.0.1:1/getPublications.php"));
        QVERIFY(load(store));
        QCOMPARE(updates, 1);
        QCOMPARE(idsOf(store->allPubs()), QList<int>{1});
        QVERIFY(store->pubsReady());
    }

    // A download cut off by the end of the process comes back unfinished and
    // is resumed, never shown as complete.
    void killedDownloadResumes_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("state");
        QTest::newRow("no chunk yet") << 0 << DownloadStatus::STARTING;
        QTest::newRow("half way") << 40 << DownloadStatus::DOWNLOADING;
        QTest::newRow("paused") << 40 << DownloadStatus::PAUSED;
        QTest::newRow("group failed before the first chunk") << 0 << DownloadStatus::DOWNLOAD_ERROR;
        QTest::newRow("set aside before the first chunk") << 0 << DownloadStatus::SET_ASIDE;
    }
    void killedDownloadResumes() {
        QFETCH(int, percent);
        QFETCH(QString, state);
        body = publist(publication(1, "2026-01-01 00:00:00") + publication(2, "2026-02-01 00:00:00"));
        Pubstore* store = testStore();
        QVERIFY(load(store));
        auto pub = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        // Marks the issue as one whose download has begun, before state and progress are set.
        pub->setDownloadStartTime(QDateTime::currentMSecsSinceEpoch());
        pub->setStatus(state);
        pub->setPercentDownloaded(percent);
        // Puts the files on the device although the state says unfinished. The scan will find them
        // and must not conclude from them that the issue is complete.
        fx.placeIssue(uuid(1));
        // Changes of state are written with a delay. The test waits past it because the restart
        // below does not flush, just as a killed process would not.
        QTest::qWait(Pubstore::STATE_FLUSH_DELAY_MS + 300);

        fx.restartWithoutFlush();
        // Forgets what was recorded before the restart, so the list checked at the end holds only
        // downloads started afterwards.
        fx.queue = RecordedQueue{};
        RecordedQueue* queue = &fx.queue;
        // With no queue at all, the scan alone must not call it complete.
        fx.attachQueue = false;
        store = testStore();
        QVERIFY(load(store));
        QVERIFY(waitForScan(store));
        auto back = std::dynamic_pointer_cast<PublicationModel>(store->entity(1));
        QCOMPARE(back->percent_downloaded(), percent);
        QCOMPARE(back->status(), state);
        QVERIFY(back->status() != DownloadStatus::COMPLETED);

        queue->attach(store);
        QVERIFY(load(store));
        // With the queue attached, the next load resumes issue 1 and asks for it once. Issue 2 was
        // never started and must not be fetched.
        QCOMPARE(queue->downloads, QList<int>{1});
    }

    void goingOnlineLoadsWithoutEtag() {
        body = publist(publication(1, "2026-01-01 00:00:00"));
        server.route("/probe", TestHttpResponse::text("ok"));
        // A kept ETag that the request must not carry. Without one in the store, its absence from
        // the request would prove nothing.
        LocalStore::named("rzstore")->setValue("etag", QVariantMap{{account(), "\"abc\""}});
        Pubstore* store = testStore();
        // A monitor made after the service is followed as well.
        auto* monitor = new PubServerReachability(server.url("/probe").toString(), AP::i());
        AP::i()->pubServerReachability.set(monitor);
        // The successful probe is what starts the load; the test itself does not call loadPublist.
        monitor->testConnectivity();
        QTRY_VERIFY_WITH_TIMEOUT(updates >= 1, 15000);
        // Going online must lead to one request, not to one for each signal on the way.
        QCOMPARE(server.requestCount("/getPublications.php"), 1);
        QVERIFY(server.requests().last().header("If-None-Match").isEmpty());
        QVERIFY(store->pubsReady());
    }
};

// Makes the main function with an application object, which timers and sockets need. The moc
// output is included after it because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TestPubstore)
#include "tst_pubstore.moc"
