/*
 * Connects three signals of the download queue to the user interface: two end in an alert, the
 * third in a view event sent to the application window. The handlers keep no state of their own,
 * and the settings are read when a signal arrives, not when it is connected.
 */
#include "readerlibrary/shell/DownloadAlerts.h"
#include <QWidget>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

DownloadAlerts::DownloadAlerts(DownloadManager* queue, QObject* parent) : QObject(parent), m_queue(queue) {
    if (!queue) return;
    connect(queue, &DownloadManager::downloadFailed, this,
            [](const DownloadManager::PubPtr&, DownloadError, const QString& message) {
                C::showAlert(message, RM::s(QStringLiteral("general.error")));
            });
    connect(queue, &DownloadManager::outOfSpace, this,
            [](const DownloadManager::PubPtr&) { C::outOfSpaceAlert(); });
    // The issue opens by itself when its first page is in, as the settings ask.
    connect(queue, &DownloadManager::issueReadable, this, [](const DownloadManager::PubPtr& pub) {
        // Tested first, so that an issue becoming readable in the background does not replace the
        // one being viewed.
        if (!AP::i()->autoOpenPub || AP::i()->viewingPublication) return;
        if (QObject* app = C::applicationWindow()) {
            PubEvent view(pub, PubEvent::VIEW, true);
            dispatchEvent(app, view);
        }
    });
}
