#include "TamselVoice/App/LaunchWarmUp.h"

#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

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
          // The raster engine spreads a large blend over painting threads of Qt's own, which it starts at
          // the first one; an antialiased shape as tall as a window starts them here rather than in the
          // middle of the first frame.
          QImage canvas(8, 1024, QImage::Format_ARGB32_Premultiplied);
          canvas.fill(Qt::transparent);
          QPainterPath shape;
          shape.addRoundedRect(QRectF(0.5, 0.5, 7, 1023), 3, 3);
          QPainter painter(&canvas);
          painter.setRenderHint(QPainter::Antialiasing);
          painter.fillPath(shape, QColor(0, 0, 0, 128));
          painter.end();
          // The first window's header picture, decoded before the window paints it.
          (void)DaylightPaintView::picture(
              QString::fromStdString(DaylightPaint::pictureKey(SidebarSection::home, platform::Date::now())));
      }) {}

LaunchWarmUp::~LaunchWarmUp() = default;

} // namespace tamsel::app
