#include "TamselVoice/App/LaunchWarmUp.h"

#include <QImageReader>

namespace tamsel::app {

LaunchWarmUp::LaunchWarmUp()
    : thread_([] {
          // A reader left to find the format from the content asks every plugin; Qt keeps them loaded and
          // hands their instances to the main thread.
          QImageReader reader(QStringLiteral(":/bird.png"));
          (void)reader.format();
      }) {}

LaunchWarmUp::~LaunchWarmUp() = default;

} // namespace tamsel::app
