/*
 * Checks how events climb from a QObject through its parents, how long listeners live, and how
 * Signal and Log behave when listeners remove, destroy or throw. Handlers run during the dispatch
 * call itself, so the tests check their counters right after it.
 */
#include <QtTest>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Signal.h"

namespace {
// Bubbles by construction and carries an int, which lets the tests see whether a derived event
// survives bubbling and cloning.
class PayloadEvent : public Event {
public:
    PayloadEvent(QString type, int value) : Event(std::move(type), true), value(value) {}
    READER_EVENT_CLONE(PayloadEvent)
    int value;
};
}  // namespace

class TestEvents : public QObject {
    Q_OBJECT
private slots:
    void bubblesToTheRoot() {
        QObject root;
        auto* mid = new QObject(&root);
        auto* leaf = new QObject(mid);
        QStringList seen;
        listen(&root, "req", [&](Event& e) { seen << "root:" + QString::number(static_cast<PayloadEvent&>(e).value); });
        // The target stays the leaf while a parent handles the event. The expected order also
        // shows that the nearer parent is served first.
        listen(mid, "req", [&](Event& e) { seen << "mid"; QCOMPARE(e.target(), leaf); });
        PayloadEvent e("req", 7);
        dispatchEvent(leaf, e);
        QCOMPARE(seen, QStringList({"mid", "root:7"}));
    }
    void stopPropagationStopsAtTheListener() {
        QObject root;
        auto* leaf = new QObject(&root);
        int rootCalls = 0, leafCalls = 0;
        listen(&root, "req", [&](Event&) { ++rootCalls; });
        listen(leaf, "req", [&](Event& e) { ++leafCalls; e.stopPropagation(); });
        PayloadEvent e("req", 1);
        dispatchEvent(leaf, e);
        QCOMPARE(leafCalls, 1);
        QCOMPARE(rootCalls, 0);
    }
    void nonBubblingStaysAtTarget() {
        QObject root;
        auto* leaf = new QObject(&root);
        int rootCalls = 0;
        // The same setup as a bubbling request except for the false flag below, which must keep
        // the event from the parent.
        listen(&root, "x", [&](Event&) { ++rootCalls; });
        Event e("x", false);
        dispatchEvent(leaf, e);
        QCOMPARE(rootCalls, 0);
    }
    void copyCarriesPayloadButNotState() {
        PayloadEvent e("req", 42);
        // Stopped before cloning, so that the copy shows a fresh dispatch state next to the kept
        // payload and type.
        e.stopPropagation();
        auto copy = e.clone();
        auto* typed = dynamic_cast<PayloadEvent*>(copy.get());
        QVERIFY(typed);
        QCOMPARE(typed->value, 42);
        QCOMPARE(typed->type(), QString("req"));
        QVERIFY(!typed->isPropagationStopped());
    }
    void listenerGoesWithItsContext() {
        QObject target;
        int calls = 0;
        auto* ctx = new QObject;
        // The last argument ties the listener to ctx instead of the target. Deleting ctx must
        // unregister it, or the lambda would outlive its owner.
        listen(&target, "x", [&](Event&) { ++calls; }, ctx);
        delete ctx;
        Event e("x");
        dispatchEvent(&target, e);
        QCOMPARE(calls, 0);
        QVERIFY(!EventDispatcher::of(&target)->hasEventListener("x"));
    }
    void signalAddOnceAndRemoveDuringDispatch() {
        Signal<int> s;
        QList<int> got;
        int second = 0;
        s.addOnce([&](int v) { got << v; });
        // On the first dispatch the once-listener records 1, then this one removes the next before
        // its turn, so -1 is never recorded. On the second dispatch just this listener is left,
        // and removing the same id again does nothing. The result is the single 1.
        int first = s.add([&](int) { s.remove(second); });
        second = s.add([&](int v) { got << -v; });
        s.dispatch(1);
        s.dispatch(2);
        QCOMPARE(got, QList<int>({1}));
        s.remove(first);
        QCOMPARE(s.numListeners(), 0);
    }
    void requestFromDeepInTheTreeReachesTheApplication() {
        auto* top = new QObject(QCoreApplication::instance());
        QObject* node = top;
        for (int i = 0; i < 8; ++i) node = new QObject(node);
        int seen = 0;
        // The application outlives this test, and the listener below writes to a local variable.
        // ctx is declared after seen and so destroyed first, which takes the listener away in
        // time.
        QObject ctx;
        listen(QCoreApplication::instance(), "req", [&](Event& e) { seen = static_cast<PayloadEvent&>(e).value; }, &ctx);
        PayloadEvent e("req", 9);
        dispatchEvent(node, e);
        QCOMPARE(seen, 9);
        // A copy of the request sent on by a handler carries the same payload.
        auto copy = e.clone();
        // Reset so that the 9 below can come from the copy alone.
        seen = 0;
        dispatchEvent(top, *copy);
        QCOMPARE(seen, 9);
        delete top;
    }
    void listenerMayDeleteTheNodeItListensOn() {
        QObject root;
        auto* mid = new QObject(&root);
        auto* leaf = new QObject(mid);
        bool rootSeen = false;
        // Deletes the leaf as well, since it is a child of mid. Both the target and the current
        // node vanish in mid-dispatch, yet the event must still reach root.
        listen(mid, "req", [&](Event&) { delete mid; });
        listen(&root, "req", [&](Event&) { rootSeen = true; });
        PayloadEvent e("req", 1);
        dispatchEvent(leaf, e);
        QVERIFY(rootSeen);
        QVERIFY(root.children().size() == 1);  // only root's dispatcher is left
    }
    void logLinesCarryTheClassTag() {
        // The expected message has to be registered before the call that logs it; the test fails
        // if it does not arrive.
        QTest::ignoreMessage(QtInfoMsg, "[AP] No Account.xml found");
        Log::info("AP", "No Account.xml found");
        QTest::ignoreMessage(QtWarningMsg, "[Zip] skipped");
        Log::warn("Zip", "skipped");
        // The first four characters and the length stay readable: "secretpassword" has 14
        // characters and keeps "secr".
        QCOMPARE(Log::redact("secretpassword"), QString("secr…(14 chars)"));
    }
    void signalSurvivesAListenerThatDestroysIt() {
        auto* s = new Signal<>;
        int later = 0;
        // Destroys the signal while its dispatch is still running, so dispatch may not touch the
        // object's members after this listener.
        s->add([&] { delete s; });
        s->add([&] { ++later; });  // still called: listeners run from a snapshot
        s->dispatch();
        QCOMPARE(later, 1);
    }
    void signalCleansUpAfterAThrowingListener() {
        Signal<> s;
        int calls = 0;
        int thrower = s.add([] { throw std::runtime_error("listener failed"); });
        s.add([&] { ++calls; });
        // The exception leaves dispatch before the second listener runs, so calls is still 0 here.
        // Removal and a second dispatch must then work as usual, which gives the 1 below.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.dispatch());
        s.remove(thrower);
        s.dispatch();
        QCOMPARE(calls, 1);
        QCOMPARE(s.numListeners(), 1);
    }
    void trapLogsAndGoesOn() {
        QTest::ignoreMessage(QtCriticalMsg, "Uncaught error: boom");
        bool after = false;
        // guarded must catch the exception and log it; otherwise it would leave the test function
        // and the next line would not run.
        Log::guarded([] { throw std::runtime_error("boom"); });
        after = true;
        QVERIFY(after);
    }
};

QTEST_GUILESS_MAIN(TestEvents)
#include "tst_events.moc"
