#include "TamselVoice/App/LaunchWarmUp.h"

#include <QFontDatabase>
#include <QImageReader>

namespace tamsel::app {

LaunchWarmUp::LaunchWarmUp()
    : thread_([] {
          // Fontconfig's set-up (its configuration files, the list of fonts) and Qt's font database are the
          // process's, not a thread's: the first text the windows lay out finds them made.
          (void)QFontDatabase::families();
          // A reader left to find the format from the content asks every plugin; Qt keeps them loaded and
          // hands their instances to the main thread.
          QImageReader reader(QStringLiteral(":/bird.png"));
          (void)reader.format();
      }) {}

LaunchWarmUp::~LaunchWarmUp() = default;

} // namespace tamsel::app
