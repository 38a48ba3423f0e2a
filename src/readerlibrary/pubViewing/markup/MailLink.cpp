/*
 * Leaves "@" readable in the address but encodes it in the subject; blanks around the address are
 * dropped.
 */
#include "readerlibrary/pubViewing/markup/MailLink.h"
#include <QUrl>

QString MailLink::make(const QString& address, const QString& subject) {
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@")) +
           QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
           QStringLiteral("&body=");
}
