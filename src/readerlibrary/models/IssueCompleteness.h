#pragma once
// The one rule that says whether a downloaded issue is whole on the device.
// The catalogue's scan of the owned issues, the downloader's finish and the
// bookshelf all ask it, so that no part of the reader counts an issue
// complete that another would find missing.
//
// An issue is complete when, for the manifest kept in its marker file
// "<guid>.xml":
//   - its folder "<guid>/" is a real folder (not a link) directly inside the
//     storage directory;
//   - "index.xml" is a file there whenever the manifest lists a header group
//     (the header group carries it);
//   - every page movie that a page group names is in place (the same test the
//     downloader uses to skip a page group);
//   - every media-file group's file is in place;
//   - no temporary group archive ("<UID>.zip", the file a zipped group is
//     joined in until it is unpacked) is left in the folder: a group was cut
//     off while it was fetched or unpacked.
// Media groups name no files; the last rule is what shows them cut off.
#include <QString>
#include <QStringList>

class IssueCompleteness {
public:
    enum class Verdict {
        Complete,
        NoManifest,     // no readable marker file
        FolderRefused,  // the folder is missing, a link, or not inside the storage directory
        NoIndex,        // the header group's index.xml is missing
        GroupMissing,   // a page movie or a media file is missing
        GroupCutOff,    // a temporary group archive is left
    };

    // The verdict for the issue of `guid` in `storageDir`, read from its
    // marker file.
    static Verdict check(const QString& storageDir, const QString& guid);
    // The same for a manifest text already in hand.
    static Verdict checkManifest(const QByteArray& manifest, const QString& storageDir, const QString& guid);
    static bool isComplete(const QString& storageDir, const QString& guid) {
        return check(storageDir, guid) == Verdict::Complete;
    }

    // True when `folder` is a real folder (not a link) whose parent is the
    // storage directory; a folder that does not exist yet is not one.
    static bool isRealIssueFolder(const QString& folder, const QString& storageDir);
    // True when the folder of an issue may be made or used: it is a real
    // issue folder, or nothing at all (not a link, not a file) is there yet.
    static bool mayHoldIssue(const QString& folder, const QString& storageDir);

    // The page-group test: true when every page movie named in `fileNames`
    // lies in place below `issueFolder`. A page movie is a name ending in
    // ".swf" whose folder (see pageMovieFolder) holds no UID; a group that
    // names no page movie counts as in place.
    static bool isPageGroupOnDevice(const QStringList& fileNames, const QString& issueFolder);
    // The folder a page movie of a page group lies in: its name before the
    // extension, without the last character.
    static QString pageMovieFolder(const QString& fileName);
    // A temporary group archive's name: a UID followed by ".zip".
    static bool isGroupArchiveName(const QString& fileName);

    static QString verdictText(Verdict v);
};
