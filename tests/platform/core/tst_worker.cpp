/*
 * Drives one worker interface in two forms, a body inside this process and a separate helper
 * program, and expects the same conversation from both. A test gets its worker from make(), adds
 * its callbacks, starts it, sends maps and waits in the event loop for replies. The echo body
 * speaks first with a hello message, so reply counts include it and the answers to sent messages
 * begin at index 1. Other tests end workers by terminate(), a crash, a failed start or deletion,
 * and the last one kills a store writer during its work.
 */
#include <QtTest>
#include "EchoBody.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"

class TestWorker : public QObject {
    Q_OBJECT

    Worker* make(bool helper) {
        if (helper) return Worker::createHelperProcess(CORE_HELPER, {"echo"}, this);
        return Worker::createInProcess([] { return std::make_unique<EchoBody>(); }, this);
    }

private slots:
    void messagesBothWays_data() {
        QTest::addColumn<bool>("helper");
        QTest::newRow("in-process") << false;
        QTest::newRow("helper process") << true;
    }
    void messagesBothWays() {
        QFETCH(bool, helper);
        Worker* w = make(helper);
        QList<QVariantMap> got;
        w->received.add([&](const QVariantMap& m) {
            // Replies must arrive on the test's own thread. A failing QCOMPARE returns from this
            // lambda only, so the message is not stored and the wait for three messages fails too.
            QCOMPARE(QThread::currentThread(), thread());
            got << m;
        });
        w->send({{"n", 1}, {"path", "a/1/page.swf"}});  // before start: kept
        w->start();
        w->send({{"n", 10}});
        // The hello, then 1 answered with 2 and 10 answered with 11. The message sent before
        // start() keeps its place ahead of the later one.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 10000);
        QCOMPARE(got[0].value("hello").toBool(), true);
        QCOMPARE(got[1].value("n").toInt(), 2);
        QCOMPARE(got[1].value("path").toString(), QString("a/1/page.swf"));
        QCOMPARE(got[2].value("n").toInt(), 11);
        // Thread ids can be compared only within one process, so the check that the body runs on
        // another thread is left out for the helper.
        if (!helper)
            QVERIFY(got[1].value("thread").toString() != QString::number(quintptr(QThread::currentThreadId())));
        QString why = "not ended";
        w->finished.add([&](const QString& reason) { why = reason; });
        w->terminate();
        // An empty reason means an end that was asked for. The starting text "not ended" tells
        // that apart from a callback that never came.
        QTRY_COMPARE_WITH_TIMEOUT(why, QString(), 10000);
        QVERIFY(!w->isRunning());
        delete w;
    }
    void sharedValues_data() { messagesBothWays_data(); }
    void sharedValues() {
        QFETCH(bool, helper);
        Worker* w = make(helper);
        QList<QVariantMap> got;
        w->received.add([&](const QVariantMap& m) { got << m; });
        // One value is set before the start and one after it; the body must be able to read both.
        w->setSharedValue("portraitWidth", 768);
        w->start();
        w->setSharedValue("dpiScale", 2.0);
        w->send({{"cmd", "get"}, {"name", "portraitWidth"}});
        w->send({{"cmd", "get"}, {"name", "dpiScale"}});
        w->send({{"cmd", "set"}, {"name", "busy"}, {"value", true}});
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 4, 10000);
        QCOMPARE(got[1].value("value").toInt(), 768);
        QCOMPARE(got[2].value("value").toDouble(), 2.0);
        // The reply to "set" is the fourth message, so once it has arrived the value must be
        // visible on this side as well.
        QCOMPARE(w->sharedValue("busy").toBool(), true);
        delete w;
    }
    void hungHelperIsKilled() {
        Worker* w = make(true);
        QList<QVariantMap> got;
        QString why = "not ended";
        w->received.add([&](const QVariantMap& m) { got << m; });
        w->finished.add([&](const QString& reason) { why = reason; });
        w->start();
        w->send({{"cmd", "hang"}});
        // Queued behind the hang, so it is never answered and the count stays at the hello.
        w->send({{"n", 1}});
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 10000);  // hello only
        QTest::qWait(200);
        QCOMPARE(got.size(), 1);
        QElapsedTimer t;
        t.start();
        w->terminate();
        // Even a helper that had to be killed ends with an empty reason, because the end was
        // requested.
        QTRY_COMPARE_WITH_TIMEOUT(why, QString(), 5000);
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(!w->isRunning());
        w->send({{"n", 1}});  // ignored once ended
        delete w;
    }
    void crashedHelperIsReported() {
        Worker* w = make(true);
        QString why = "not ended";
        w->finished.add([&](const QString& reason) { why = reason; });
        w->start();
        w->send({{"cmd", "crash"}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Worker\\] Worker ended: crashed"));
        QTRY_COMPARE_WITH_TIMEOUT(why, QString("crashed"), 10000);
        delete w;
    }
    void strayStdoutDoesNotCorruptTheChannel() {
        Worker* w = make(true);
        QList<QVariantMap> got;
        w->received.add([&](const QVariantMap& m) { got << m; });
        w->start();
        w->send({{"cmd", "print"}});
        w->send({{"n", 5}});
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 10000);
        // The confirmation of the print arrives as a message of its own, and 5 still comes back as
        // 6 after it.
        QCOMPARE(got[1].value("printed").toBool(), true);
        QCOMPARE(got[2].value("n").toInt(), 6);
        delete w;
    }
    void missingHelperProgramIsReported() {
        Worker* w = Worker::createHelperProcess("/nonexistent/helper", {}, this);
        QString why;
        w->finished.add([&](const QString& reason) { why = reason; });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Worker\\] Cannot start"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Worker ended: failed to start"));
        w->start();
        QTRY_VERIFY_WITH_TIMEOUT(why.startsWith("failed to start"), 5000);
        delete w;
    }
    void deletingARunningWorkerEndsIt_data() { messagesBothWays_data(); }
    void deletingARunningWorkerEndsIt() {
        QFETCH(bool, helper);
        Worker* w = make(helper);
        w->start();
        w->send({{"n", 1}});
        delete w;  // must neither hang nor crash
    }

    void hungInProcessWorkerDoesNotHangItsOwner() {
        Worker* w = make(false);
        w->start();
        w->send({{"cmd", "hang"}});
        // Gives the body time to take up the hang message before the worker is deleted.
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        QTest::ignoreMessage(QtCriticalMsg, "[Worker] In-process worker did not stop; left running");
        delete w;
        QVERIFY(t.elapsed() < 8000);
    }

    // A store writer killed at random moments never leaves a half-written store.
    void killedFlushLeavesAWholeStore() {
        QTemporaryDir tmp;
        // All rounds use the same folder, so each writer after the first starts on what the
        // previous kill left behind.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess p;
            p.start(CORE_HELPER, {"store-writer", tmp.path()});
            QVERIFY(p.waitForStarted(5000));
            QVERIFY(p.waitForReadyRead(10000));  // the first flush is done
            // Waits 5 to 59 ms, so that the kills land at different points of the writing.
            QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
            p.kill();
            QVERIFY(p.waitForFinished(5000));

            Runtime::setStorageDirectory(tmp.path());
            LocalStore::resetAllForTests();
            LocalStore* so = LocalStore::named("rzstore");  // a damaged file would log a critical
            QVERIFY(so->value("round").toInt() >= 1);
            QCOMPARE(so->value("items").toList().size(), 2000);
            // The last item carries the number of its round, so a file mixed from two flushes
            // would not match. The space after the number keeps round 1 from matching "round 12 ".
            QVERIFY(so->value("items").toList().last().toString().startsWith(
                QString("round %1 ").arg(so->value("round").toInt())));
            LocalStore::resetAllForTests();
        }
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
