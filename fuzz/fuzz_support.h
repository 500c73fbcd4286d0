// Shared by the fuzz targets: how a target reports a broken property.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavero::fuzz {

// A property does not hold: say which, and abort so that libFuzzer keeps the input.
[[noreturn]] inline void violated(const char *property, const std::string &detail = {}) {
    std::fprintf(stderr, "property violated: %s\n%s\n", property, detail.c_str());
    std::abort();
}

inline void check(bool holds, const char *property, const std::string &detail = {}) {
    if (!holds) violated(property, detail);
}

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Splits `input` at its first newline: the part before it (a header value) and after it.
// Without a newline the whole input is the second part and there is no first.
inline bool splitAtNewline(const QByteArray &input, QByteArray &head, QByteArray &rest) {
    const qsizetype at = input.indexOf('\n');
    if (at < 0) {
        rest = input;
        return false;
    }
    head = input.left(at);
    rest = input.mid(at + 1);
    return true;
}

} // namespace tavero::fuzz
