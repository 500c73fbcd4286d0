#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstddef>

namespace tavero {

// Decompresses a gzip or zlib ("deflate") body strictly: the stream must end exactly where
// the body ends. libcurl's own decoder accepts a body cut short, which would hand a
// truncated document on as if it were whole.
class BodyInflater {
public:
    BodyInflater() { m_ready = inflateInit2(&m_stream, MAX_WBITS + 32) == Z_OK; } // +32: gzip or zlib header
    ~BodyInflater() {
        if (m_ready) inflateEnd(&m_stream);
    }
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    enum class Result { Ok, Corrupt, TooLarge };

    // Appends what `data` expands to, keeping `out` within `limit` bytes.
    Result feed(const char *data, std::size_t size, QByteArray &out, std::size_t limit);
    // True once the compressed stream is complete; a body that ends before is cut short.
    [[nodiscard]] bool ended() const { return m_ended; }

private:
    z_stream m_stream{};
    bool m_ready = false;
    bool m_ended = false;
};

} // namespace tavero
