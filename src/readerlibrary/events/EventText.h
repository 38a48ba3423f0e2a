#pragma once
// The text form of an event for the log:
// [ClassName type="showUrl" bubbles=true cancelable=false eventPhase=2 url="..."]
#include "platform/core/Event.h"
#include <QString>
#include <QStringList>

class EventText {
public:
    // 2 while at (or before reaching) the target, 3 while bubbling.
    static int phase(const Event& e) {
        return e.currentTarget() && e.currentTarget() != e.target() ? 3 : 2;
    }
    static QString quoted(const QString& value) { return u'"' + value + u'"'; }
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString field(const QString& name, const QString& value) { return name + u'=' + quoted(value); }
    static QString field(const QString& name, bool value) { return name + u'=' + flag(value); }
    static QString field(const QString& name, double value) { return name + u'=' + QString::number(value); }
    static QString field(const QString& name, int value) { return name + u'=' + QString::number(value); }
    // A record of another subsystem: its class name, or null.
    static QString object(const QString& name, const void* value, const QString& className) {
        return name + u'=' + (value ? QStringLiteral("[object ") + className + u']' : QStringLiteral("null"));
    }

    static QString format(const QString& className, const Event& e, const QStringList& fields = {}) {
        QString text = u'[' + className + QStringLiteral(" type=") + quoted(e.type()) +
                       QStringLiteral(" bubbles=") + flag(e.bubbles()) + QStringLiteral(" cancelable=") +
                       flag(e.cancelable()) + QStringLiteral(" eventPhase=") + QString::number(phase(e));
        for (const QString& f : fields) text += u' ' + f;
        return text + u']';
    }
};
