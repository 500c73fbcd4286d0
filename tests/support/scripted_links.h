#pragma once

#include "platform/network_links.h"

#include <QStringList>

#include <stdexcept>

namespace tavero::test {

// The platform's answer to "which links are up", scripted by the test: a wired link unless
// told otherwise, "none" for no link, or a failing query. It counts the questions.
class ScriptedLinks final : public platform::LinkQuery {
public:
    QCoro::Task<QStringList> check() override {
        ++calls;
        if (fails) throw std::runtime_error("link query failed");
        QStringList copy = answer;
        co_return copy;
    }
    void setUp(bool up) { answer = {up ? QStringLiteral("ethernet") : QStringLiteral("none")}; }

    QStringList answer{QStringLiteral("ethernet")};
    bool fails = false;
    int calls = 0;
};

} // namespace tavero::test
