#include "TamselVoice/App/LaunchWarmUp.h"

#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/State/Pages/HomeStrip.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"

namespace tamsel::app {

LaunchWarmUp::LaunchWarmUp()
    : fonts_([] {
          // Fontconfig's set-up (its configuration files, the list of fonts) and Qt's font database are the
          // process's, not a thread's: the first text the windows lay out finds them made.
          (void)QFontDatabase::families();
          // Each locale's date pattern generator reads much of the locale's data; the home page's texts
          // need two, the user's locale's (its hours) and the one its clock is written in.
          const platform::Date now = platform::Date::now();
          const platform::Calendar calendar = platform::Calendar::current();
          (void)HomeStrip::hourText(now, calendar);
          (void)HomeStrip::nowText(now, calendar);
      }),
      pictures_([] {
          // A reader left to find the format from the content asks every plugin; Qt keeps them loaded and
          // hands their instances to the main thread, whose menu bar asks for them first.
          QImageReader reader(QStringLiteral(":/bird.png"));
          (void)reader.format();
          // The raster engine blends a translucent fill taller than about a hundred lines in bands of 64
          // lines on painting threads of its own, and waits for them. It starts those threads at its first
          // such fill, one for each band of it (eight at most, or one per core): a fill of eight bands
          // starts them here rather than in the middle of the first frame, whose backgrounds and scroll bar
          // are as tall as the window.
          QImage canvas(8, 512, QImage::Format_ARGB32_Premultiplied);
          QPainter painter(&canvas);
          painter.fillRect(canvas.rect(), QColor(0, 0, 0, 128));
          painter.end();
          // The first window's header picture, decoded before the window paints it.
          (void)DaylightPaintView::picture(
              QString::fromStdString(DaylightPaint::pictureKey(SidebarSection::home, platform::Date::now())));
      }) {}

LaunchWarmUp::~LaunchWarmUp() = default;

} // namespace tamsel::app
