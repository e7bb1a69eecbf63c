/*
 * Makes the application once, choosing the offscreen platform before the constructor reads it;
 * argc and argv are static because Qt keeps referring to them.
 */
#include "bench/TamselVoice/OffscreenBenchApplication.h"

#include <cstdlib>

#include <QApplication>

namespace tamsel::app::bench {

void ensureOffscreenBenchApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tamsel_app_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace tamsel::app::bench
