#pragma once

// How a test program ends once its application object is gone.

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tavero::test {

// Ends the process with `result`, without the libraries' exit-time clean-up. The application
// object has ended Qt's global thread pool, whose threads may still be taking down their
// thread data (Qt's, glib's, OpenSSL's) when main returns; with that clean-up running beside
// them (QtQml's, OpenSSL's), about one test process in a few hundred to a few thousand aborted
// on a block freed twice, after every test had passed. The leak check that the sanitized build
// would make at exit is made first.
[[noreturn]] inline void endTestProcess(int result) {
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
}

} // namespace tavero::test
