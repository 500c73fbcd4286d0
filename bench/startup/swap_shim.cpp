// An LD_PRELOAD library that times every frame the process it is loaded into puts on screen:
// each glXSwapBuffers of an OpenGL window, and each QBackingStore::flush of a window that Qt
// Quick's software renderer draws (it paints into the backing store, whose flush hands the
// picture to the window system). Before each it hashes the whole picture, so the log tells a
// new picture from a repeated one. One line per frame is appended to the file named by
// TAVERO_SWAP_LOG:
//   <CLOCK_MONOTONIC nanoseconds> <width>x<height> <hash of the pixels, hex>
// The prober (first_frame_probe) reads that file while and after the program runs.
// The app announces each new screen of its root (taveroScreenFrame, declared weak in the
// app and defined here) during the sync for the frame that first shows it; that adds the line
//   <CLOCK_MONOTONIC nanoseconds> screen <object name of the screen>
// and the next frame is that one.
// With TAVERO_SWAP_FRAMES set to a directory, each new picture is also written there as
// <nanoseconds>.ppm, to see what an unexpected frame shows.
// Qt's functions are looked up at run time, so the library links no Qt and loads into any process.
#include "monotonic_clock.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

__attribute__((constructor)) void openLog() {
    if (const char *path = std::getenv("TAVERO_SWAP_LOG"))
        logFile = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    frameDirectory = std::getenv("TAVERO_SWAP_FRAMES");
}

using tavero::bench::nowNs;

// A 64-bit multiply-xor hash over 8-byte words: enough to tell two frames apart.
std::uint64_t hashOf(const unsigned char *bytes, std::size_t size) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes + at, std::min<std::size_t>(8, size - at));
        h = (h ^ w) * 0x100000001B3ull + (h >> 29);
    }
    return h;
}

// Memory for reading back one OpenGL frame, mapped for that frame alone: the shim keeps
// none of it between frames, so it adds nothing to the memory a probe reads.
class FrameBuffer {
public:
    explicit FrameBuffer(std::size_t size) : m_size(size) {
        void *mapped = size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                            : MAP_FAILED;
        m_bytes = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char *>(mapped);
    }
    ~FrameBuffer() {
        if (m_bytes) ::munmap(m_bytes, m_size);
    }
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;
    [[nodiscard]] unsigned char *bytes() const { return m_bytes; }

private:
    std::size_t m_size;
    unsigned char *m_bytes = nullptr;
};

// How a frame's pixels lie in memory: four bytes a pixel, `stride` bytes a row.
struct Pixels {
    const unsigned char *bytes;
    int width, height;
    std::size_t stride;
    bool bottomUp; // GL's rows run bottom-up
    bool bgra;     // a QImage's 32-bit formats hold blue, green, red, alpha on this machine
};

// The frame as a binary PPM, top row first.
void writeFrame(std::int64_t at, const Pixels &frame) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/%lld.ppm", frameDirectory, static_cast<long long>(at));
    FILE *out = std::fopen(path, "wb");
    if (!out) return;
    std::fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
    for (int row = 0; row < frame.height; ++row) {
        const int y = frame.bottomUp ? frame.height - 1 - row : row;
        for (int x = 0; x < frame.width; ++x) {
            const unsigned char *p = frame.bytes + std::size_t(y) * frame.stride + std::size_t(x) * 4;
            const unsigned char rgb[3] = {frame.bgra ? p[2] : p[0], p[1], frame.bgra ? p[0] : p[2]};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    std::fclose(out);
}

// Logs a frame put on screen just now, and writes it out when it is a new picture.
void logFrame(std::uint64_t hash, const Pixels &frame) {
    const std::int64_t at = nowNs();
    if (frameDirectory && frame.bytes && hash != previousHash) writeFrame(at, frame);
    previousHash = hash;
    if (logFile < 0) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%lld %dx%d %016llx\n", static_cast<long long>(at), frame.width,
                                frame.height, static_cast<unsigned long long>(hash));
    if (n > 0) (void)!::write(logFile, line, static_cast<std::size_t>(n));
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
    if (getIntegerv) getIntegerv(GL_VIEWPORT, viewport);
    const std::size_t bytes = std::size_t(viewport[2]) * std::size_t(viewport[3]) * 4;
    const FrameBuffer pixels(readPixels && readBuffer ? bytes : 0);
    if (pixels.bytes()) {
        readBuffer(GL_BACK);
        readPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.bytes());
        hash = hashOf(pixels.bytes(), bytes);
    }
    real(display, drawable);
    logFrame(hash, {pixels.bytes(), viewport[2], viewport[3], std::size_t(viewport[2]) * 4, true, false});
}

// QBackingStore::flush(const QRegion &, QWindow *, const QPoint &), by its mangled name; the
// backing store's paint device is the QImage that holds the window's whole picture. The
// software renderer flushes only what changed, so only the rows in the flushed region are
// hashed again: the hash of the picture is that of its rows' hashes. Hashing it whole would
// add a millisecond to the GUI thread's every frame, where the renderer draws too.
class QBackingStore;
class QImage;
class QRegion;
class QWindow;
class QPoint;

namespace {

struct Rect {
    int x1, y1, x2, y2; // QRect's layout: inclusive edges
};

std::vector<std::uint64_t> rowHashes; // of the backing store's rows, as last flushed
int hashedWidth = -1;

} // namespace

extern "C" void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(QBackingStore *store, const QRegion &region,
                                                                      QWindow *window, const QPoint &offset) {
    using Flush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);
    using PaintDevice = const QImage *(*)(QBackingStore *);
    using Bits = const unsigned char *(*)(const QImage *);
    using Int = int (*)(const QImage *);
    using Ratio = double (*)(const QImage *);
    using Bounds = Rect (*)(const QRegion *);
    static const auto real =
        reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    static const auto paintDevice =
        reinterpret_cast<PaintDevice>(dlsym(RTLD_DEFAULT, "_ZN13QBackingStore11paintDeviceEv"));
    static const auto constBits = reinterpret_cast<Bits>(dlsym(RTLD_DEFAULT, "_ZNK6QImage9constBitsEv"));
    static const auto width = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "_ZNK6QImage5widthEv"));
    static const auto height = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "_ZNK6QImage6heightEv"));
    static const auto bytesPerLine = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "_ZNK6QImage12bytesPerLineEv"));
    static const auto pixelRatio = reinterpret_cast<Ratio>(dlsym(RTLD_DEFAULT, "_ZNK6QImage16devicePixelRatioEv"));
    static const auto boundingRect = reinterpret_cast<Bounds>(dlsym(RTLD_DEFAULT, "_ZNK7QRegion12boundingRectEv"));
    Pixels frame{nullptr, 0, 0, 0, false, true};
    std::uint64_t hash = 0;
    // The paint device of a raster backing store is its QImage (QImage's first base is QPaintDevice).
    if (const QImage *image = paintDevice && constBits && width && height && bytesPerLine && pixelRatio && boundingRect
                                  ? paintDevice(store)
                                  : nullptr) {
        frame = {constBits(image), width(image), height(image), std::size_t(bytesPerLine(image)), false, true};
        // The region is in the window's coordinates; the image's rows are device pixels.
        const Rect changed = boundingRect(&region);
        const double ratio = pixelRatio(image);
        int first = int(changed.y1 * ratio) - 1, last = int((changed.y2 + 1) * ratio) + 1;
        if (frame.width != hashedWidth || rowHashes.size() != std::size_t(frame.height)) {
            rowHashes.assign(std::size_t(frame.height), 0);
            hashedWidth = frame.width;
            first = 0;
            last = frame.height;
        }
        first = std::max(first, 0);
        last = std::min(last, frame.height);
        for (int y = first; y < last; ++y)
            rowHashes[std::size_t(y)] = hashOf(frame.bytes + std::size_t(y) * frame.stride,
                                               std::size_t(frame.width) * 4);
        hash = hashOf(reinterpret_cast<const unsigned char *>(rowHashes.data()), rowHashes.size() * 8);
    }
    real(store, region, window, offset);
    logFrame(hash, frame);
}
