/*
 * Runs one-shot, counted and repeating timers against the real event loop. Each test starts a
 * timer, lets the loop turn inside a QTRY macro or qWait, and counts the callbacks in a local
 * variable. The callbacks capture these locals by reference, so a timer has to be spent, stopped
 * or gone with its context before the test returns.
 */
#include <QtTest>
#include "platform/core/Timer.h"

class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void oneShotFiresOnceAfterItsDelay() {
        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        qint64 at = 0;
        Timer::once(50, this, [&] {
            ++calls;
            at = clock.elapsed();
        });
        QCOMPARE(calls, 0);  // never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
        // The bound is 45 and not 50 because a timer may wake a little early; Qt's coarse timers
        // may be 5% off, here 2.5 ms.
        QVERIFY2(at >= 45, qPrintable(QString::number(at)));
        QTest::qWait(120);
        QCOMPARE(calls, 1);
    }
    void countedTimerTicksThenCompletes() {
        Timer t(10, 3);
        QStringList seen;
        t.tick.add([&] { seen << "tick"; });
        t.complete.add([&] { seen << "complete"; });
        t.start();
        // Three ticks and one completion make four entries.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 4, 2000);
        QCOMPARE(seen, QStringList({"tick", "tick", "tick", "complete"}));
        QVERIFY(!t.running());
        QCOMPARE(t.currentCount(), 3);
        t.start();  // complete: stays stopped until reset
        QVERIFY(!t.running());
        t.reset();
        QCOMPARE(t.currentCount(), 0);
    }
    void repeatingTimerRunsUntilStopped() {
        int ticks = 0;
        Timer* t = Timer::every(10, this, [&] { ++ticks; });
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
        t->stop();
        const int atStop = ticks;
        // Six intervals of 10 ms, enough for a missed stop to show.
        QTest::qWait(60);
        QCOMPARE(ticks, atStop);
        delete t;
    }
    void stoppedOneShotNeverFires() {
        int calls = 0;
        Timer* t = Timer::once(30, this, [&] { ++calls; });
        t->stop();
        QTest::qWait(80);
        QCOMPARE(calls, 0);
        delete t;
    }
    void callbackGoesWithItsContext() {
        int calls = 0;
        auto* ctx = new QObject;
        Timer::once(20, ctx, [&] { ++calls; });
        delete ctx;
        QTest::qWait(60);
        QCOMPARE(calls, 0);
    }
    void throwingCallbackIsTrapped() {
        QTest::ignoreMessage(QtCriticalMsg, "Uncaught error: late");
        bool fired = false;
        Timer::once(5, this, [&] {
            // Set before the throw, so the wait below sees the call although it ends in an
            // exception.
            fired = true;
            throw std::runtime_error("late");
        });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
