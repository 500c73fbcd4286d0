// Call it qualified, test::waitFor(...): unqualified, argument lookup also finds QCoro::waitFor.
#pragma once

#include "support/qt_printers.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace tavero::test {

// Runs the event loop until `task` ends and returns its result or rethrows its failure.
// (QCoro::waitFor never returns when the task throws.)
template <typename T> T waitFor(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    const auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace tavero::test
