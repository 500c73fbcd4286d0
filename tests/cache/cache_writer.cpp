// The child of the cache kill test: writes the five session keys through LocalCache, again and
// again, until it is killed. Each finished step is reported on stdout as one line "N"; in
// "loop" mode the line "ready" comes first, once the file is open.
//
//   cache_writer FILE RUN loop     # open, then write steps 1, 2, 3, ...
//   cache_writer FILE RUN open     # only the first opening of FILE, then one step
#include "cache/local_cache.h"
#include "cache_kill_values.h"
#include "support/wait_for.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void report(const std::string &line) {
    const std::string text = line + "\n";
    // Unbuffered: what the test reads must be what was done before the kill.
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) std::_Exit(3);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cache_writer FILE RUN loop|open\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int run = std::stoi(argv[2]);
    const bool loop = std::strcmp(argv[3], "loop") == 0;

    using namespace tavero;
    LocalCache::initDesktop();
    LocalCache cache(file);
    test::waitFor(cache.db());
    if (loop) report("ready");
    // Odd steps write key by key, as a sign-out's removals do; even steps write all five in
    // one transaction, as a sync does.
    for (int step = 1; loop || step == 1; ++step) {
        if (step % 2 == 1) {
            for (const char *key : test::kill::keys)
                test::waitFor(cache.put(QString::fromLatin1(key), test::kill::valueFor(key, run, step)));
        } else {
            std::vector<LocalCache::Change> changes;
            for (const char *key : test::kill::keys)
                changes.push_back(
                    {QString::fromLatin1(key), std::make_shared<const Json>(test::kill::valueFor(key, run, step))});
            test::waitFor(cache.apply(std::move(changes)));
        }
        report(std::to_string(step));
    }
    return 0;
}
