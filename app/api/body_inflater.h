#pragma once

#include "core/app_export.h"

#include <QByteArray>

#include <zlib.h>

#include <cstddef>

namespace tavero {

// Decompresses a gzip or zlib ("deflate") body strictly: the body must end exactly where a
// stream ends. A gzip body may hold several members one after another (RFC 1952), each a
// whole stream; nothing else may follow one. libcurl's own decoder accepts a body cut
// short, which would hand a truncated document on as if it were whole.
class TAVERO_APP_EXPORT BodyInflater {
public:
    BodyInflater() {
        m_ready = inflateInit2(&m_stream, MAX_WBITS + 32) == Z_OK; // +32: gzip or zlib header
        // The header tells a gzip member from a zlib stream.
        if (m_ready && inflateGetHeader(&m_stream, &m_header) != Z_OK) {
            inflateEnd(&m_stream);
            m_ready = false;
        }
    }
    ~BodyInflater() {
        if (m_ready) inflateEnd(&m_stream);
    }
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    enum class Result { Ok, Corrupt, TooLarge };

    // Appends what `data` expands to, keeping `out` within `limit` bytes.
    Result feed(const char *data, std::size_t size, QByteArray &out, std::size_t limit);
    // True when the body fed so far ends where a stream (a gzip member) ends; a body that
    // ends elsewhere is cut short.
    [[nodiscard]] bool ended() const { return m_ended; }

private:
    z_stream m_stream{};
    gz_header m_header{}; // done: 1 once a gzip header was read, -1 for a zlib stream
    bool m_ready = false;
    bool m_ended = false;
};

} // namespace tavero
