// Renders each scene of the screens to a PNG: tavero_screenshots <output dir> [scene ...].
// With no scene names, renders them all. Run it on a real display server (Xvfb will do;
// see tools/screenshots.sh): the offscreen platform skips some effects.
#include "scene.h"
#include "stage.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <cstdio>

namespace tavero::screenshots {

std::vector<Scene> &allScenes() {
    static std::vector<Scene> scenes;
    return scenes;
}

AddScenes::AddScenes(std::vector<Scene> scenes) {
    for (Scene &scene : scenes)
        allScenes().push_back(std::move(scene));
}

} // namespace tavero::screenshots

int main(int argc, char **argv) {
    using namespace tavero::screenshots;
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tavero_screenshots <output dir> [scene ...]\nscenes:");
        for (const Scene &scene : allScenes())
            std::fprintf(stderr, " %s", qPrintable(scene.name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    const QDir out(args.first());
    QDir().mkpath(out.path());
    const QStringList wanted = args.mid(1);

    int written = 0;
    for (const Scene &scene : allScenes()) {
        if (!wanted.isEmpty() && !wanted.contains(scene.name)) continue;
        Stage stage(scene.size);
        scene.prepare(stage);
        stage.settle(300);
        const QImage picture = stage.view().grabWindow();
        const QString file = out.filePath(scene.name + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        ++written;
    }
    return written > 0 ? 0 : 1;
}
