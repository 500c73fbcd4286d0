// How glibc's allocator grows and gives back its heaps, set as the library loads.
//
// A large document is built by several threads at once, each allocating from an arena of its
// own. Each growth of an arena's heap is an mprotect that takes the process's memory map for
// writing while the other builders fault pages in under it: building a desk of 100,000 bills
// at start-up spent more CPU spinning on that lock than building (about 1.4 s of CPU on 15
// cores; 0.65 s with the pad below). glibc gives a new heap the pad as room to start with
// (128 KiB by default); beyond it, and once a freed heap has gone back to the system, a heap
// grows by what each request needs, a page at a time (24,130 mprotect calls of one page in
// five refreshes of 100,000 bills and their set-up, the test service in the same process;
// 154 with the pad below at 64 MiB). A pad as large as a heap would end that, but it keeps that
// much freed memory at the top of every heap, out of malloc_trim's reach (booting on that desk
// took 176 MB against 156). Only touched pages count against the process, so the pad costs
// memory only where it is used.
//
// Setting the pad fixes glibc's mmap and trim thresholds, which it otherwise moves up as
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
