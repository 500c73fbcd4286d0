#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavero::devservice {

// Follows the bytes of one HTTP/1.1 request as the server library reads them and bounds
// every part the library would otherwise gather without limit: the request line, each header
// line and the head as a whole, each chunk-size line and the trailer. Bodies themselves are
// bounded by the route handlers; here they are only counted through, so that the chunk lines
// between them are found. The rules for telling where a body ends are the library's own: the
// first Content-Length or Transfer-Encoding header, "chunked" compared without case.
class RequestFraming {
public:
    static constexpr std::size_t kMaxRequestLine = std::size_t{16} * 1024;
    static constexpr std::size_t kMaxHeaderLine = std::size_t{16} * 1024;
    static constexpr std::size_t kMaxHead = std::size_t{64} * 1024;
    static constexpr std::size_t kMaxChunkLine = 1024;
    // Each bound counts a line with its line end.

    enum class Breach { None, RequestLine, Head, ChunkLine };

    // How many of the `size` bytes may be passed on. Fewer than `size` only at a breach, which
    // stays: every later call answers 0.
    std::size_t admit(const char *data, std::size_t size);

    [[nodiscard]] Breach breach() const { return m_breach; }
    // True once the blank line that ends the head has been passed on.
    [[nodiscard]] bool pastHead() const { return m_state != State::RequestLine && m_state != State::HeaderLine; }

private:
    enum class State { RequestLine, HeaderLine, FixedBody, ChunkLine, ChunkData, Trailer, Done };

    // One byte of a line-based state; false at a breach.
    bool takeLineByte(char byte);
    void endLine();
    void endHeaderLine();
    void startBody();

    State m_state = State::RequestLine;
    Breach m_breach = Breach::None;
    std::string m_line;          // the current line so far, bounded by its state's limit
    std::size_t m_headBytes = 0; // head or trailer so far
    std::uint64_t m_bodyLeft = 0;
    bool m_afterChunkData = false; // the line that ends a chunk's data, not a size line
    bool m_sawLength = false;
    bool m_sawEncoding = false;
    std::uint64_t m_contentLength = 0;
    bool m_chunked = false;
};

} // namespace tavero::devservice
