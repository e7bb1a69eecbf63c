/*
 * Draws a section's picture for a date into a rectangle, either for this widget's own paint event
 * or for a caller that passes its painter. The static paint asks DaylightPaint for the date's
 * band, fetches the image by section folder and band, then lays the dark overlay and the page fade
 * over it, in that order. Decoded images sit in one table for the process, which a mutex guards
 * and any thread may fill.
 */
#include "TamselVoice/Views/Design/DaylightPaintView.h"

#include <future>
#include <mutex>
#include <unordered_map>

#include <QLinearGradient>
#include <QPainter>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

DaylightPaintView::DaylightPaintView(SidebarSection section, platform::Date date, double height, bool fades,
                                     QWidget* parent)
    : QWidget(parent), section_(section), date_(date), height_(height), fades_(fades) {
    setFixedHeight(int(height));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DaylightPaintView::setDate(platform::Date date) {
    date_ = date;
    update();
}

QImage DaylightPaintView::picture(const QString& key) {
    // Decoded once for the process by whichever thread asks first; a thread asking for a picture that
    // another is decoding waits for it rather than decoding it again.
    static std::mutex mutex;
    static std::unordered_map<QString, std::shared_future<QImage>> pictures;
    std::promise<QImage> decoded;
    std::shared_future<QImage> earlier;
    {
        // The lock covers only the lookup and the registration. Decoding happens outside it, so
        // one slow picture does not hold up threads asking for others.
        const std::lock_guard lock(mutex);
        if (auto found = pictures.find(key); found != pictures.end()) {
            earlier = found->second;
        } else {
            pictures.emplace(key, decoded.get_future().share());
        }
    }
    // Waited for without the lock: the decoding thread needs the mutex to erase a failed entry,
    // and waiting while holding it would deadlock.
    if (earlier.valid()) {
        return earlier.get();
    }
    QImage image(":/" + key + ".jpg");
    // The failed entry goes before the promise is fulfilled, so a later call decodes afresh, while
    // threads already waiting receive the null image through their own copy of the future.
    if (image.isNull()) {
        const std::lock_guard lock(mutex);
        pictures.erase(key);
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    decoded.set_value(image);
    return image;
}

void DaylightPaintView::paint(QPainter& painter, const QRectF& rect, SidebarSection section,
                              const platform::Date& date, bool fades, Appearance appearance) {
    painter.save();
    painter.setClipRect(rect);
    std::string_view band = DaylightPaint::band(date);
    QImage image = picture(QString::fromStdString(DaylightPaint::pictureFolder(section)) + "/" +
                           QString::fromUtf8(band.data(), qsizetype(band.size())));
    if (!image.isNull()) {
        // Scaled to fill: the larger of the two scales, the overflow cut away from the leading side (and,
        // for vocabulary, from the bottom).
        double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
        // A 1000 by 500 image in an 800 by 200 rect has scales 0.8 and 0.4. Taking 0.8 draws it
        // 800 by 400, and centring puts its top 100 above the rect, where the clip cuts it.
        QSizeF drawn(image.width() * scale, image.height() * scale);
        double x = rect.right() - drawn.width();
        double y = section == SidebarSection::vocabulary ? rect.top()
                                                         : rect.top() + (rect.height() - drawn.height()) / 2;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(x, y), drawn), image);
    }
    // The overlay and the fade are painted even when no picture was found.
    if (appearance == Appearance::dark) {
        QColor overlay(Qt::black);
        overlay.setAlphaF(float(DaylightPaint::darkOverlayOpacity(band)));
        painter.fillRect(rect, overlay);
    }
    if (fades) {
        QColor page = Palette::page.resolve(appearance);
        QColor clearPage = page;
        clearPage.setAlphaF(0);
        QLinearGradient fade(rect.topLeft(), rect.bottomLeft());
        fade.setColorAt(0, clearPage);
        fade.setColorAt(DaylightPaint::fadeStart, clearPage);
        fade.setColorAt(1, page);
        painter.fillRect(rect, fade);
    }
    painter.restore();
}

void DaylightPaintView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The height is the unrounded one: given 220.5, the widget is 220 high but the paint is laid
    // out for 220.5.
    paint(painter, QRectF(0, 0, width(), height_), section_, date_, fades_,
          ThemeEnvironment::appearance(this));
}

} // namespace tamsel::app
