/*
 * Feeds request bytes to the framing check piece by piece and looks at which bound, if any, it
 * reports. Each table row builds a request around the limits that the class itself publishes, so
 * the rows follow when a limit changes. A row runs until its bytes are used up or a piece is not
 * admitted whole. The framing object keeps its place between calls, so each row needs a fresh one.
 */
#include "request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tavero::devservice {
namespace {

using Breach = RequestFraming::Breach;

struct FramingCase {
    const char *what;
    std::string bytes;
    Breach breach;
};

std::ostream &operator<<(std::ostream &out, const FramingCase &c) { return out << c.what; }

// The final CRLF is the blank line that ends the head, so each header in `lines` must bring its
// own CRLF.
std::string head(const std::string &lines) { return "POST /api/native/login HTTP/1.1\r\n" + lines + "\r\n"; }

// The 7 is 5 for `X-A: ` and 2 for CRLF, so `size` counts the whole line: lineOf(10) holds three
// letters. A size under 7 would wrap around.
std::string lineOf(std::size_t size) { return "X-A: " + std::string(size - 7, 'a') + "\r\n"; }

class Framing : public ::testing::TestWithParam<FramingCase> {};

// The bytes go in as the server library would read them, in small pieces; the breach, if any,
// is the expected one and every byte before it was let through.
TEST_P(Framing, BoundsEachPartAsItArrives) {
    const FramingCase &c = GetParam();
    RequestFraming framing;
    std::size_t passed = 0;
    for (std::size_t at = 0; at < c.bytes.size(); at += 7) {
        const std::size_t piece = std::min<std::size_t>(7, c.bytes.size() - at);
        const std::size_t admitted = framing.admit(c.bytes.data() + at, piece);
        passed += admitted;
        if (admitted < piece) break;
    }
    EXPECT_EQ(framing.breach(), c.breach);
    // Without a breach the count must match too, so bytes held back silently also fail.
    if (c.breach == Breach::None) {
        EXPECT_EQ(passed, c.bytes.size());
    }
}

const std::string kChunkedHead = head("Transfer-Encoding: Chunked\r\n");

// The first row subtracts 16 for `GET /` (5), ` HTTP/1.1` (9) and CRLF (2), which puts the line
// exactly on its bound. Chunk sizes are hexadecimal, so 8000 announces 0x8000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Framing,
    ::testing::Values(
        FramingCase{"request line at its bound",
                    "GET /" + std::string(RequestFraming::kMaxRequestLine - 16, 'a') + " HTTP/1.1\r\n\r\n",
                    Breach::None},
        FramingCase{"request line past its bound",
                    "GET /" + std::string(RequestFraming::kMaxRequestLine, 'a') + " HTTP/1.1\r\n\r\n",
                    Breach::RequestLine},
        FramingCase{"header line at its bound", head(lineOf(RequestFraming::kMaxHeaderLine)), Breach::None},
        FramingCase{"header line past its bound", head(lineOf(RequestFraming::kMaxHeaderLine + 1)), Breach::Head},
        FramingCase{"head past its bound in short lines", head([] {
                        std::string lines;
                        while (lines.size() < RequestFraming::kMaxHead)
                            lines += "X-A: a\r\n";
                        return lines;
                    }()),
                    Breach::Head},
        FramingCase{"body of one long line", head("Content-Length: 100000\r\n") + std::string(100000, 'a'),
                    Breach::None},
        FramingCase{"body without a length", head("") + std::string(100000, 'a'), Breach::None},
        FramingCase{"only the first length counts",
                    head("Content-Length: 100000\r\nContent-Length: 1\r\n") + std::string(100000, 'a'), Breach::None},
        FramingCase{"chunks of long lines",
                    kChunkedHead + "8000\r\n" + std::string(0x8000, 'a') + "\r\n8000;x=y\r\n" +
                        std::string(0x8000, 'b') + "\r\n0\r\n\r\n",
                    Breach::None},
        FramingCase{"chunk-size line past its bound",
                    kChunkedHead + std::string(RequestFraming::kMaxChunkLine + 1, '1'), Breach::ChunkLine},
        FramingCase{"trailer past its bound", kChunkedHead + "0\r\n" + lineOf(RequestFraming::kMaxHeaderLine + 1),
                    Breach::Head},
        FramingCase{"bare LF does not end the head",
                    "GET / HTTP/1.1\r\n\n" + std::string(RequestFraming::kMaxHeaderLine + 1, 'a'), Breach::Head}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores here, so `chunk-size line`
        // becomes `chunk_size_line`.
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
} // namespace tavero::devservice
