/*
 * Unpacks the zlib or LZMA body of a movie into a byte array whose size the caller caps. Both
 * decoders follow one pattern: when the output is full, stop if the cap is reached or else enlarge
 * it, decode into the free tail, and work out from the space left how much has been produced.
 * After the loop they free the decoder and trim the array to the bytes really written, so a Short
 * or Corrupt result can still carry the leading data.
 */
#include "pagemovie/SwfDecompress.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype kChunk = 256 * 1024;

// Grows `out` by one chunk (never beyond maxOut) and returns the new free space.
qsizetype grow(QByteArray* out, qsizetype used, qsizetype maxOut) {
    // The step is 256 KiB until half the used size is larger: 0 bytes used gives 262144, 1 MiB
    // used gives 1.5 MiB. Callers check that used is below maxOut first, so the result is above
    // zero and the decoder has room to work.
    const qsizetype next = std::min(maxOut, used + std::max(kChunk, used / 2));
    out->resize(next);
    return next - used;
}
}  // namespace

SwfDecompress::Status SwfDecompress::inflate(const char* data, qsizetype size, qsizetype maxOut,
                                             QByteArray* out) {
    out->clear();
    if (maxOut <= 0) return Complete;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return Corrupt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(std::min<qsizetype>(size, 0x7fffffff));
    qsizetype used = 0;
    Status status = Short;
    for (;;) {
        if (used == out->size()) {
            if (used >= maxOut) {
                status = Complete;
                break;
            }
            grow(out, used, maxOut);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out->data() + used);
        zs.avail_out = uInt(out->size() - used);
        const int rc = ::inflate(&zs, Z_NO_FLUSH);
        used = out->size() - zs.avail_out;
        if (rc == Z_STREAM_END) {
            status = Complete;
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            status = Short;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            status = used > 0 ? Short : Corrupt;
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) status = Corrupt;
            break;
        }
        // The input is gone while room remains, so no more output can come. If the buffer is full
        // instead, zlib may still hold pending output and the loop must go round again.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            status = Short;
            break;
        }
    }
    inflateEnd(&zs);
    out->resize(used);
    return status;
}

SwfDecompress::Status SwfDecompress::unlzma(const char* data, qsizetype size, qsizetype maxOut,
                                            QByteArray* out) {
    out->clear();
    if (size < 5) return Short;
    // The movie stores the five property bytes without the 8-byte size of an
    // .lzma header; rebuild that header with the size left unknown.
    unsigned char header[13];
    std::memcpy(header, data, 5);
    std::memset(header + 5, 0xff, 8);

    lzma_stream ls = LZMA_STREAM_INIT;
    // The memory limit bounds the dictionary a hostile header could ask for.
    if (lzma_alone_decoder(&ls, 256u * 1024 * 1024) != LZMA_OK) return Corrupt;

    Status status = Short;
    qsizetype used = 0;
    const unsigned char* inputs[2] = {header, reinterpret_cast<const unsigned char*>(data) + 5};
    const size_t lengths[2] = {sizeof header, size_t(size - 5)};
    bool done = false;
    for (int part = 0; part < 2 && !done; ++part) {
        ls.next_in = inputs[part];
        ls.avail_in = lengths[part];
        while (!done) {
            if (used == out->size()) {
                if (used >= maxOut) {
                    status = Complete;
                    done = true;
                    break;
                }
                grow(out, used, maxOut);
            }
            ls.next_out = reinterpret_cast<uint8_t*>(out->data() + used);
            ls.avail_out = size_t(out->size() - used);
            // The header goes in with LZMA_RUN because the body follows it; LZMA_FINISH marks the
            // body as the last input.
            const lzma_ret rc = lzma_code(&ls, part == 1 ? LZMA_FINISH : LZMA_RUN);
            used = out->size() - qsizetype(ls.avail_out);
            if (rc == LZMA_STREAM_END) {
                status = Complete;
                done = true;
            } else if (rc == LZMA_OK) {
                // For the body the loop goes on instead, until liblzma reports the end of the
                // stream or, making no progress, LZMA_BUF_ERROR.
                if (ls.avail_in == 0 && ls.avail_out != 0 && part == 0)
                    break;  // header consumed, feed the body
            } else if (rc == LZMA_BUF_ERROR) {
                status = Short;
                done = true;
            } else {
                status = (rc == LZMA_DATA_ERROR || rc == LZMA_FORMAT_ERROR || rc == LZMA_OPTIONS_ERROR ||
                          rc == LZMA_MEMLIMIT_ERROR)
                             ? Corrupt
                             : Short;
                // Output that reached the expected size before the error is complete.
                if (used >= maxOut) status = Complete;
                done = true;
            }
        }
    }
    lzma_end(&ls);
    out->resize(used);
    // A full output counts as complete even if the input ran out in the same step.
    if (status != Complete && used >= maxOut) status = Complete;
    return status;
}
