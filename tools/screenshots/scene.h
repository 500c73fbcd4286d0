#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace tavero::screenshots {

class Stage;

// One picture: a name (the PNG's file name, saying the state: "login-phone"), the window
// size, and the steps that bring a fresh stage into that state.
struct Scene {
    QString name;
    std::function<void(Stage &)> prepare;
    QSize size{640, 880};
};

// Every scene of the program, in the order they were added. Each part of the UI adds its
// own from a file of its own (shell_scenes.cpp, home_scenes.cpp, ...):
//   static const tavero::screenshots::AddScenes scenes{{ {"login-phone", [](Stage &s) {...}} }};
[[nodiscard]] std::vector<Scene> &allScenes();

struct AddScenes {
    AddScenes(std::vector<Scene> scenes);
};

} // namespace tavero::screenshots
