#include "api/body_inflater.h"

namespace tavero {

BodyInflater::Result BodyInflater::feed(const char *data, std::size_t size, QByteArray &out, std::size_t limit) {
    if (!m_ready) return Result::Corrupt;
    m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_stream.avail_in = static_cast<uInt>(size);
    char buffer[64 * 1024];
    while (m_stream.avail_in > 0 || !m_ended) {
        if (m_ended) {
            // More after a complete stream: only another gzip member may follow one (RFC 1952
            // allows a body of several); anything else, a zlib stream too, is corrupt.
            if (m_header.done != 1 || inflateReset2(&m_stream, 16 + MAX_WBITS) != Z_OK) return Result::Corrupt;
            m_ended = false;
        }
        m_stream.next_out = reinterpret_cast<Bytef *>(buffer);
        m_stream.avail_out = sizeof buffer;
        const int rc = inflate(&m_stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - m_stream.avail_out;
        if (static_cast<std::size_t>(out.size()) + produced > limit) return Result::TooLarge;
        out.append(buffer, static_cast<qsizetype>(produced));
        if (rc == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) return Result::Corrupt;
        if (m_stream.avail_in == 0 && m_stream.avail_out != 0) return Result::Ok; // all taken, all given
        if (rc == Z_BUF_ERROR && produced == 0) return Result::Ok;
    }
    return Result::Ok;
}

} // namespace tavero
