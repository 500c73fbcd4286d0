#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QKeyEvent;
class QWindow;

namespace tavero {

// Keeps the keys typed into a window while it shows no screen that takes them (the splash
// while a stored session is read and refreshed) and hands them, in order, to the window once `release` is
// called, when the first screen has put its focus where typing goes. Without it, a user who
// starts typing the moment the window appears loses every key of the splash.
class TypeAhead : public QObject {
public:
    explicit TypeAhead(QWindow &window);
    ~TypeAhead() override;
    TypeAhead(const TypeAhead &) = delete;
    TypeAhead &operator=(const TypeAhead &) = delete;

    // Sends the kept keys to the window (which gives them to its focused item) and lets
    // every later key through as it comes. Only the first call does anything.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow &m_window;
    bool m_holding = true;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
};

} // namespace tavero
