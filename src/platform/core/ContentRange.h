#pragma once
// The Content-Range header of a 206 answer: "bytes <first>-<last>/<total>"
// or "bytes <first>-<last>/*" (total unknown). Numbers are decimal, at most
// 18 digits, so that they always fit a 64-bit integer.
#include <QByteArray>
#include <QtGlobal>
#include <optional>

struct ContentRange {
    qint64 first = -1, last = -1, total = -1;  // total -1: "*"

    // None for anything else, and for a range whose last byte lies before its
    // first.
    static std::optional<ContentRange> parse(const QByteArray& value);
};
