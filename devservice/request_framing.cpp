#include "request_framing.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace tavero::devservice {
namespace {

// The library trims spaces and tabs around a header's value.
std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

std::size_t RequestFraming::admit(const char *data, std::size_t size) {
    std::size_t taken = 0;
    while (taken < size && m_breach == Breach::None) {
        if (m_state == State::FixedBody || m_state == State::ChunkData) {
            const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(m_bodyLeft, size - taken));
            taken += run;
            m_bodyLeft -= run;
            if (m_bodyLeft == 0) {
                m_afterChunkData = m_state == State::ChunkData;
                m_state = m_state == State::ChunkData ? State::ChunkLine : State::Done;
            }
            continue;
        }
        if (m_state == State::Done) {
            // A body without a length runs to the end of the connection; after a whole request
            // the connection carries nothing the library reads.
            taken = size;
            break;
        }
        if (!takeLineByte(data[taken])) break;
        ++taken;
    }
    return taken;
}

bool RequestFraming::takeLineByte(char byte) {
    std::size_t limit = kMaxHeaderLine;
    Breach breach = Breach::Head;
    if (m_state == State::RequestLine) {
        limit = kMaxRequestLine;
        breach = Breach::RequestLine;
    } else if (m_state == State::ChunkLine) {
        limit = kMaxChunkLine;
        breach = Breach::ChunkLine;
    }
    const bool countsToHead = m_state != State::ChunkLine;
    if (m_line.size() >= limit || (countsToHead && m_headBytes >= kMaxHead)) {
        m_breach = breach;
        return false;
    }
    m_line += byte;
    if (countsToHead) ++m_headBytes;
    if (byte == '\n') endLine();
    return true;
}

void RequestFraming::endLine() {
    switch (m_state) {
    case State::RequestLine:
        m_state = State::HeaderLine;
        break;
    case State::HeaderLine:
        endHeaderLine();
        break;
    case State::ChunkLine:
        if (m_afterChunkData) {
            m_afterChunkData = false;
        } else {
            // Read as the library reads it (strtoul, base 16); a line it refuses ends the
            // request there, so what follows no longer matters.
            const unsigned long size = std::strtoul(m_line.c_str(), nullptr, 16);
            if (size == 0 || size == ULONG_MAX) {
                m_state = State::Trailer;
                m_headBytes = 0;
            } else {
                m_state = State::ChunkData;
                m_bodyLeft = size;
            }
        }
        break;
    case State::Trailer:
        if (m_line == "\r\n") m_state = State::Done;
        break;
    default:
        break;
    }
    m_line.clear();
}

void RequestFraming::endHeaderLine() {
    // Only a CRLF line ends the head; the library skips lines that end with a bare LF.
    if (m_line == "\r\n") {
        startBody();
        return;
    }
    if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r') return;
    const auto colon = m_line.find(':');
    if (colon == std::string::npos) return;
    const std::string name = m_line.substr(0, colon);
    const std::string value = trimmed(m_line.substr(colon + 1, m_line.size() - 2 - colon - 1));
    if (!m_sawLength && ::strcasecmp(name.c_str(), "Content-Length") == 0) {
        m_sawLength = true;
        m_contentLength = std::strtoull(value.c_str(), nullptr, 10);
    } else if (!m_sawEncoding && ::strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
        m_sawEncoding = true;
        m_chunked = ::strcasecmp(value.c_str(), "chunked") == 0;
    }
}

void RequestFraming::startBody() {
    if (m_chunked) {
        m_state = State::ChunkLine;
    } else if (m_contentLength > 0) {
        m_state = State::FixedBody;
        m_bodyLeft = m_contentLength;
    } else {
        m_state = State::Done;
    }
}

} // namespace tavero::devservice
