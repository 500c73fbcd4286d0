// An LD_PRELOAD library that times every glXSwapBuffers of the process it is loaded into.
// Before each swap it hashes the back buffer, so the log tells a new picture from a
// repeated one. One line per swap is appended to the file named by TAVERO_SWAP_LOG:
//   <CLOCK_MONOTONIC nanoseconds> <width>x<height> <hash of the pixels, hex>
// The prober (first_frame_probe) reads that file while and after the program runs.
// The app announces each new screen of its root (taveroScreenFrame, declared weak in the
// app and defined here) during the render thread's sync for the frame that first shows it;
// that adds the line
//   <CLOCK_MONOTONIC nanoseconds> screen <object name of the screen>
// and the next swap is that frame.
// With TAVERO_SWAP_FRAMES set to a directory, each new picture is also written there as
// <nanoseconds>.ppm, to see what an unexpected frame shows.
#include "monotonic_clock.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using SwapBuffers = void (*)(Display *, GLXDrawable);
using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
using GetIntegerv = void (*)(GLenum, GLint *);
using ReadBuffer = void (*)(GLenum);

int logFile = -1;
const char *frameDirectory = nullptr;
std::uint64_t previousHash = 0;
std::vector<std::uint64_t> pixels;

__attribute__((constructor)) void openLog() {
    if (const char *path = std::getenv("TAVERO_SWAP_LOG"))
        logFile = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    frameDirectory = std::getenv("TAVERO_SWAP_FRAMES");
}

using tavero::bench::nowNs;

// A 64-bit multiply-xor hash over whole words: enough to tell two frames apart.
std::uint64_t hashOf(const std::vector<std::uint64_t> &words) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t w : words)
        h = (h ^ w) * 0x100000001B3ull + (h >> 29);
    return h;
}

// The frame as a binary PPM, top row first (GL's rows run bottom-up).
void writeFrame(std::int64_t at, int width, int height) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/%lld.ppm", frameDirectory, static_cast<long long>(at));
    FILE *out = std::fopen(path, "wb");
    if (!out) return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const auto *rgba = reinterpret_cast<const unsigned char *>(pixels.data());
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            std::fwrite(rgba + (std::size_t(y) * width + x) * 4, 1, 3, out);
    std::fclose(out);
}

} // namespace

extern "C" void taveroScreenFrame(const char *screen) {
    if (logFile < 0) return;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%lld screen %s\n", static_cast<long long>(nowNs()),
                                *screen ? screen : "unnamed");
    if (n > 0) (void)!::write(logFile, line, static_cast<std::size_t>(n));
}

extern "C" void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const auto readPixels = reinterpret_cast<ReadPixels>(dlsym(RTLD_DEFAULT, "glReadPixels"));
    static const auto getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    static const auto readBuffer = reinterpret_cast<ReadBuffer>(dlsym(RTLD_DEFAULT, "glReadBuffer"));
    std::uint64_t hash = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    if (readPixels && getIntegerv && readBuffer) {
        getIntegerv(GL_VIEWPORT, viewport);
        const std::size_t bytes = std::size_t(viewport[2]) * std::size_t(viewport[3]) * 4;
        pixels.assign((bytes + 7) / 8, 0);
        readBuffer(GL_BACK);
        readPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        hash = hashOf(pixels);
    }
    real(display, drawable);
    if (frameDirectory && hash != previousHash) writeFrame(nowNs(), viewport[2], viewport[3]);
    previousHash = hash;
    if (logFile >= 0) {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%lld %dx%d %016llx\n", static_cast<long long>(nowNs()),
                                    viewport[2], viewport[3], static_cast<unsigned long long>(hash));
        if (n > 0) (void)!::write(logFile, line, static_cast<std::size_t>(n));
    }
}
