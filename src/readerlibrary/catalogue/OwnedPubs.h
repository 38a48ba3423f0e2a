#pragma once
#include <QHash>
// The issues on the device, kept for the catalogue service: rebuilt by a scan
// of the storage directory (marker files "<guid>.xml" and their folders),
// grown by downloads and folder imports, shrunk by deletions; plus automatic
// deletion and automatic download. Reached through Pubstore.
#include "platform/core/Bindable.h"
#include "readerlibrary/models/PublicationModel.h"
#include <QList>
#include <QString>

class Pubstore;

class OwnedPubs {
public:
    explicit OwnedPubs(Pubstore* store);

    const QList<PublicationModelPtr>& list() const { return m_list.get(); }

    void searchForDownloadedPubs();
    void addOwnedPub(const PublicationModelPtr& pub);
    void pubDeleted(const PublicationModelPtr& pub);
    // Drops every owned issue with this guid (an older edition that is replaced).
    void removeGuid(const QString& guid);
    void addImportedPub(const QString& folder);
    void checkAutoDelete();
    void autoDownload();

    // The automatic-deletion period from "rzstore", or 0 when none applies.
    static int autoDeleteDays();

private:
    void onListing(const QList<QString>& markerGuids, const QHash<QString, qint64>& markerTimes);
    // The owned issue made from an imported folder.
    static PublicationModelPtr importedPub(const QString& dir, const QString& guid);
    void setList(const QList<PublicationModelPtr>& list) { m_list.set(list); }

    Pubstore* m_store;
    Bindable<QList<PublicationModelPtr>> m_list;
};
