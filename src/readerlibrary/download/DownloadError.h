#pragma once
// Why a step of an issue download failed. Every step reports one of these
// with a text for the log; what happens next (retry, stall, alert) is decided
// on the value, never on the text.
#include <QMetaType>

enum class DownloadError {
    None,
    Network,              // no complete answer: refused, dropped, timed out, past the deadline
    ServerAnswer,         // a complete answer that is not the resource (non-2xx, encoded)
    DamagedChunk,         // a chunk of the wrong size, empty, or longer than a chunk can be
    DamagedArchive,       // the group's archive cannot be read or an entry is broken
    OutOfSpace,           // the storage volume cannot take the issue or the group
    WriteFailed,          // a file of the issue could not be written
    ManifestUnavailable,  // the manifest could not be fetched or read
    ManifestUnreadable,   // the manifest is not a readable manifest (key or IV, XML)
    TooLarge,             // more chunks, entries or unpacked bytes than any issue has
    RefusedUrl,           // the issue's address is not one the downloader fetches
    NoFileName,           // the issue has no usable file name
    FolderRefused,        // the issue folder is a link or not a real folder inside the storage folder
    IssueIncomplete,      // every group ran, yet the issue is not whole on the device
};
Q_DECLARE_METATYPE(DownloadError)
