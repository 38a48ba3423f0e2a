/*
 * Checks Bindable through a small owner object on which the listeners are registered. set stores a
 * value and announces it if it differs; store and announce are its two halves, used apart when a
 * derived value has to change in between.
 */
#include <QtTest>
#include "platform/core/Bindable.h"

namespace {
// A small owner with the shape of a mode setter that has a derived value.
class Modes : public QObject {
public:
    Bindable<bool> markup{this, "inMarkupMode", "inMarkupModeChange", false};
    Bindable<int> toolbarColor{this, "toolbarColor", "toolbarColorChange", 0x343434};
    // With an empty event name, changes are announced as the general propertyChange event, which
    // carries the property name and both values.
    Bindable<int> penSize{this, "currentPenSize", {}, 10};

    // store changes the value silently and returns false when it is already there, which ends the
    // call without events. The colour is set before markup is announced, so a listener to the mode
    // change already finds the matching colour.
    void setMarkup(bool v) {
        if (!markup.store(v)) return;
        toolbarColor.set(v ? 0xA85190 : 0x343434);
        markup.announce();
    }
};
}  // namespace

class TestBindable : public QObject {
    Q_OBJECT
private slots:
    void announcesOnlyRealChanges() {
        Modes m;
        int events = 0;
        listen(&m, "inMarkupModeChange", [&](Event&) { ++events; });
        // The value starts as false, so this is no change and must stay silent.
        m.markup.set(false);
        QCOMPARE(events, 0);
        QVERIFY(m.markup.set(true));
        QCOMPARE(events, 1);
        QVERIFY(!m.markup.set(true));
        QCOMPARE(events, 1);
        QCOMPARE(m.markup.get(), true);
    }
    void listenerSeesTheNewValue() {
        Modes m;
        bool seen = false;
        // Reads the property from inside the listener: the value must be stored before the event
        // goes out.
        listen(&m, "inMarkupModeChange", [&](Event&) { seen = m.markup; });
        m.markup.set(true);
        QVERIFY(seen);
    }
    void derivedPropertyAnnouncesFirst() {
        Modes m;
        QStringList order;
        listen(&m, "inMarkupModeChange", [&](Event& e) { order << e.type(); });
        listen(&m, "toolbarColorChange", [&](Event& e) {
            order << e.type();
            QCOMPARE(m.toolbarColor.get(), 0xA85190);
        });
        m.setMarkup(true);
        QCOMPARE(order, QStringList({"toolbarColorChange", "inMarkupModeChange"}));
        order.clear();
        // The mode is already on, so neither the colour nor the mode may be announced again.
        m.setMarkup(true);
        QVERIFY(order.isEmpty());
    }
    void unnamedPropertyAnnouncesPropertyChange() {
        Modes m;
        QString name;
        QVariant oldV, newV;
        listen(&m, PropertyChangeEvent::Type, [&](Event& e) {
            auto& pc = static_cast<PropertyChangeEvent&>(e);
            name = pc.property();
            oldV = pc.oldValue();
            newV = pc.newValue();
        });
        m.penSize.set(12);
        QCOMPARE(name, QString("currentPenSize"));
        QCOMPARE(oldV.toInt(), 10);
        QCOMPARE(newV.toInt(), 12);
        QCOMPARE(m.penSize.changeEventType(), QString("propertyChange"));
    }
};

QTEST_GUILESS_MAIN(TestBindable)
#include "tst_bindable.moc"
