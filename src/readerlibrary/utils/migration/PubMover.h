#pragma once
// Moves the issues that an older desktop installation kept in its own
// storage folder into the current storage folder: each issue folder (named
// by its GUID) is copied into a folder of the same name and deleted once its
// copy is complete. An issue with a "<guid>.zip" beside it is left where it
// is. An issue whose copy fails is kept at its old place and reported.
//
//   PubMover mover;                    // the older installation's folder
//   if (mover.hasPubsToMove()) {
//       connect(&mover, &PubMover::complete, ...);
//       mover.movePubs();
//   }
#include <QObject>
#include <QString>
#include <QStringList>

class PubMover : public QObject {
    Q_OBJECT
public:
    static constexpr int START_DELAY_MS = 100;

    // The storage folder of older installations: the home folder, then
    // "Library/Preferences", the application id and "Local Store".
    static QString defaultOldStorageFolder();

    // oldStorageFolder: where older installations kept their issues;
    // currentStorageFolder: empty for the runtime's storage directory.
    explicit PubMover(const QString& oldStorageFolder = defaultOldStorageFolder(),
                      const QString& currentStorageFolder = {}, QObject* parent = nullptr,
                      int copyRetries = 3);

    // True when the folders differ and the old one holds issue folders;
    // gathers them and sets totalPubsToMove.
    bool hasPubsToMove();
    // Moves the gathered issues, START_DELAY_MS from now, in listing order.
    void movePubs();
    // Deletes the older installation's folder (the parent of the old storage
    // folder) with everything in it, except the issues that were skipped or
    // could not be copied (and their ".zip" files), which stay where they are.
    // When that folder is a symbolic link only the link goes; when the old
    // storage folder is one, it is left as it is.
    void deleteOldStorageDirectory();

    bool moving = false;
    unsigned pubsToMove() const { return m_pubsToMove; }
    unsigned totalPubsToMove = 0;
    bool pubWasSkipped = false;
    // GUIDs of issues left in place because their copy failed.
    QStringList failedPubs;
    // Set when the old storage folder or the installation folder holding it
    // is a symbolic link: nothing is moved, copied or deleted through it.
    bool oldFolderIsLink = false;
    QString oldStorageFolder() const { return m_old; }
    QString currentStorageFolder() const { return m_current; }

    // Whether a name has the form of a GUID (8-4-4-4-12 ASCII letters or digits).
    static bool isGuidName(const QString& name);

signals:
    void pubsToMoveChange(unsigned pubsToMove);
    // The old folders are refused because one of them is a symbolic link.
    void linkedOldFolder(const QString& path);
    void complete();
    void pubFailed(const QString& guid, const QString& error);

private:
    // The first of the installation folder and the old storage folder that
    // is a symbolic link; empty when neither is. Sets oldFolderIsLink.
    QString linkedFolder();
    void moveOne(const QString& guid);
    void countDown();
    void setPubsToMove(unsigned n);

    QString m_old;
    QString m_current;
    bool m_pathsDiffer = false;
    int m_copyRetries;
    QStringList m_olderPubs;
    QStringList m_skipped;
    unsigned m_pubsToMove = 0;
    bool m_completed = false;
};
