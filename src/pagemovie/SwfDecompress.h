#pragma once

#include <QByteArray>

// Bounded decompression of the zlib and LZMA streams found in movies.
class SwfDecompress {
public:
    enum Status { Complete, Short, Corrupt };

    // Inflates a zlib stream into at most maxOut bytes. Complete: the stream
    // ended or maxOut bytes were produced; Short: the input ended first.
    static Status inflate(const char* data, qsizetype size, qsizetype maxOut, QByteArray* out);

    // Decodes the LZMA body of a "ZWS" movie: 5 bytes of LZMA properties,
    // then the raw stream, producing at most maxOut bytes.
    static Status unlzma(const char* data, qsizetype size, qsizetype maxOut, QByteArray* out);
};
