// How glibc's allocator grows and gives back its heaps, set as the library loads.
//
// A large document is built by several threads at once, each allocating from an arena of its
// own. A fresh arena grows by a little more than each request (128 KiB by default), and every
// growth is an mprotect that takes the process's memory map for writing while the other
// builders fault pages in under it: building a desk of 100,000 bills at start-up spent more
// CPU spinning on that lock than building (about 1.4 s of CPU on 15 cores; 0.65 s with the
// arenas growing 8 MiB at a time). Only touched pages count against the process, so the
// larger step costs memory only where it is used.
//
// Setting the step fixes glibc's mmap and trim thresholds, which it otherwise moves up as
// large blocks are freed; they are set where that movement ends (32 MiB, the largest it
// reaches, and twice that), so that a reply's large buffers are reused from the heap as before
// instead of being mapped and faulted in afresh on every refresh.
#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#ifdef __GLIBC__
#include <malloc.h>

namespace {

[[gnu::constructor]] void growHeapsInLargerSteps() {
    constexpr int mebibyte = 1 << 20;
    mallopt(M_TOP_PAD, 8 * mebibyte);
    mallopt(M_MMAP_THRESHOLD, 32 * mebibyte);
    mallopt(M_TRIM_THRESHOLD, 64 * mebibyte);
}

} // namespace
#endif
