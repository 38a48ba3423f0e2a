#pragma once
// Checks an issue folder chosen for import before any of it is taken: the
// manifest "<guid>.gzip" in the folder must decrypt and read as a manifest,
// and every chunk it lists, read from the issue's base URL as the downloader
// reads it, must be a file inside the folder once resolved (links
// included). A crafted folder can thus name no other file of the user.
//
//   const ImportedIssueCheck::Result r = ImportedIssueCheck::check(folder, guid, pub->baseURL());
//   if (!r.ok) Log::warn(TAG, r.error);
#include <QString>
#include <QUrl>

class ImportedIssueCheck {
public:
    struct Result {
        bool ok = false;
        QString error;  // for the log; empty when ok
    };

    // Blocking (reads and decrypts the manifest): run it off the UI thread.
    static Result check(const QString& folder, const QString& guid, const QString& baseUrl);

    // The resolved path of a chunk address when it names an existing file
    // strictly inside folder (both resolved); empty otherwise.
    static QString chunkFileInside(const QUrl& chunk, const QString& folder);
    // A chunk address as the downloader requests it: base URL and chunk
    // name joined, decoded and read again, so that every character is
    // escaped once.
    static QUrl chunkUrl(const QString& baseUrl, const QString& chunk);
};
