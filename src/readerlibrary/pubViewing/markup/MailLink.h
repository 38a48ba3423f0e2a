#pragma once
// Mail links handed to the system's mail program: the address and the
// subject are percent-encoded, so that "&", "?", "#" or "%" in either can
// neither end the field nor add fields of their own.
#include <QString>

class MailLink {
public:
    // "mailto:" + address + "?subject=" + subject + "&body=".
    static QString make(const QString& address, const QString& subject);
};
