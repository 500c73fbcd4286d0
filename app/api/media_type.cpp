/*
 * Works out from a Content-Type header which character set a reply body is read in.
 * charsetOfContentType hands the value to MediaType::parse, which drives a Scanner once from left
 * to right. The scanner's position never moves back, and the first departure from the grammar
 * throws FormatFailure with that position. The charset parameter then decides; without one, the
 * media type does.
 */
#include "api/media_type.h"

#include "core/failures.h"

#include <array>
#include <string_view>

namespace tavero {
namespace {

// RFC 7230 token characters.
bool isTokenChar(char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61).
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Keeps a reference to the text, which must therefore outlive the scanner.
class Scanner {
public:
    explicit Scanner(const QByteArray &text) : m_text(text) {}

    void skipSpace() {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Moves on only when c matches, so after false the caller can try another form at the same
    // place.
    bool take(char c) {
        if (atEnd() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }
    // An empty token is refused: "text/" fails at position 5.
    QByteArray token() {
        const qsizetype start = m_pos;
        while (!atEnd() && isTokenChar(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start) fail("a token");
        return m_text.mid(start, m_pos - start);
    }
    // Starts after the opening mark, which the caller has taken, and consumes the closing one. A
    // backslash is dropped and the character after it kept, so an escaped quotation mark does not
    // end the value.
    QByteArray quotedString() {
        QByteArray value;
        while (true) {
            if (atEnd()) fail("a closing quotation mark");
            const char c = m_text[m_pos++];
            if (c == '"') return value;
            if (c == '\\') {
                if (atEnd()) fail("an escaped character");
                value += m_text[m_pos++];
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                // Without the unsigned cast above, bytes from 0x80 up would be negative where char
                // is signed, and refused here too.
                fail("a printable character");
            } else {
                value += c;
            }
        }
    }
    [[noreturn]] void fail(const char *expected) const {
        throw FormatFailure("Malformed Content-Type \"" + m_text.toStdString() + "\": expected " + expected +
                            " at position " + std::to_string(m_pos) + ".");
    }

private:
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

bool inList(const QByteArray &name, std::initializer_list<const char *> names) {
    for (const char *candidate : names)
        if (name.compare(candidate, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// Compares names exactly, relying on parse() having lower-cased them; the first of any duplicates
// wins.
std::optional<QByteArray> MediaType::parameter(const QByteArray &lowerCaseName) const {
    for (const auto &[name, value] : parameters)
        if (name == lowerCaseName) return value;
    return std::nullopt;
}

MediaType MediaType::parse(const QByteArray &value) {
    Scanner scanner(value);
    MediaType mediaType;
    scanner.skipSpace();
    mediaType.type = scanner.token().toLower();
    if (!scanner.take('/')) scanner.fail("\"/\"");
    mediaType.subtype = scanner.token().toLower();
    scanner.skipSpace();
    // A semicolon must be followed by a parameter: "text/html;" fails at position 10. Spaces
    // around the equals sign are refused, since none are skipped there.
    while (scanner.take(';')) {
        scanner.skipSpace();
        QByteArray name = scanner.token().toLower();
        if (!scanner.take('=')) scanner.fail("\"=\"");
        QByteArray parameterValue = scanner.take('"') ? scanner.quotedString() : scanner.token();
        mediaType.parameters.append({std::move(name), std::move(parameterValue)});
        scanner.skipSpace();
    }
    if (!scanner.atEnd()) scanner.fail("\";\" or the end");
    return mediaType;
}

Charset charsetOfContentType(const std::optional<QByteArray> &contentType) {
    if (!contentType) return Charset::Latin1; // application/octet-stream
    const MediaType mediaType = MediaType::parse(*contentType);
    const std::optional<QByteArray> charset = mediaType.parameter("charset");
    if (!charset) {
        const bool isJson = mediaType.type == "application" && mediaType.subtype == "json";
        return isJson ? Charset::Utf8 : Charset::Latin1;
    }
    // parse() keeps the case of parameter values, so "UTF-8" has to match here regardless of case.
    if (inList(*charset, {"utf-8", "csutf8"})) return Charset::Utf8;
    if (inList(*charset, {"us-ascii", "us", "ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso_646.irv:1991",
                          "iso646-us", "ibm367", "cp367", "csascii"}))
        return Charset::UsAscii;
    // The Latin-1 names, and every name we do not know, read as Latin-1.
    return Charset::Latin1;
}

} // namespace tavero
