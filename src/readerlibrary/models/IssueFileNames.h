#pragma once
// The names derived from an issue's URL and from its page movies. Every part
// of the reader (catalogue, downloader, preview worker, viewer) uses these so
// that they never disagree about which file belongs to what.
#include <QString>

class IssueFileNames {
public:
    // The guid named by an issue URL: the 36 characters that end just before
    // its last "." (fewer when that "." lies nearer the start); "" without ".".
    // The result is not checked: test it with isSafeGuid() before using it
    // as a file name.
    static QString guidFromUrl(const QString& url);

    // True when a guid may name a file and a folder at the top of the storage
    // directory: not empty, not "." or "..", no path separator ('/' or '\\'),
    // no drive colon and no control character.
    static bool isSafeGuid(const QString& guid);

    // True when a text has the form of an issue guid: 8-4-4-4-12 hexadecimal
    // digits in either case ("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5").
    static bool hasGuidForm(const QString& text);

    // The issue folder "<storageDir>/<guid>" and the marker file
    // "<storageDir>/<guid>.xml"; "" when the guid is unsafe.
    static QString issueFolder(const QString& storageDir, const QString& guid);
    static QString markerFile(const QString& storageDir, const QString& guid);

    // The page preview of a page movie: the first ".swf" of its file name
    // replaced by "preview.jpg" (page3.swf gives page3preview.jpg), beside the
    // movie also when a folder's name holds ".swf". Works on a bare file name
    // or a whole path.
    static QString previewFileName(const QString& swfPath);
    // The page thumbnail of a page movie: the first ".swf" of its file name
    // replaced by ".jpg" (page3.swf gives page3.jpg).
    static QString thumbnailFileName(const QString& swfPath);
};
