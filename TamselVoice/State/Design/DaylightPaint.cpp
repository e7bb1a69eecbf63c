/*
 * Sorts the local hour into one of six bands and derives from the band the picture's key, the
 * overlay's strength and the style of the words. Band names are plain strings that also end the
 * picture key, so renaming one means changing isDarkBand and the pictures' paths with it.
 */
#include "TamselVoice/State/Design/DaylightPaint.h"

#include <cmath>
#include <ctime>

namespace tamsel::app {

std::string_view DaylightPaint::bandOfHour(int hour) {
    if (hour >= 5 && hour <= 7) {
        return "dawn";
    }
    if (hour >= 8 && hour <= 10) {
        return "morning";
    }
    if (hour >= 11 && hour <= 13) {
        return "midday";
    }
    if (hour >= 14 && hour <= 16) {
        return "afternoon";
    }
    if (hour >= 17 && hour <= 19) {
        return "golden";
    }
    // Hours 20 to 23 and 0 to 4 come here, as does a number that is no hour of the day.
    return "night";
}

std::string_view DaylightPaint::band(const platform::Date& date) {
    // The hour on the user's clock, summer time included; the zone is read again on each call (TZ, else
    // /etc/localtime), so a change of zone shows on the next drawing.
    auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
    // localtime_r is not required to read the zone settings itself, so this call has to come
    // first.
    tzset();
    std::tm local{};
    // A date whose year does not fit the calendar fields fails here and counts as midnight, which
    // is "night".
    if (localtime_r(&seconds, &local) == nullptr) {
        return bandOfHour(0);
    }
    return bandOfHour(local.tm_hour);
}

bool DaylightPaint::isDarkBand(std::string_view band) {
    return band == "golden" || band == "night";
}

std::string DaylightPaint::pictureFolder(SidebarSection section) {
    if (section == SidebarSection::home || section == SidebarSection::about) {
        return "Daylight";
    }
    return "Daylight/" + std::string(section.rawValue());
}

std::string DaylightPaint::pictureKey(SidebarSection section, const platform::Date& date) {
    return pictureFolder(section) + "/" + std::string(band(date));
}

double DaylightPaint::darkOverlayOpacity(std::string_view band) {
    return isDarkBand(band) ? 0.28 : 0.42;
}

PaintedWordsStyle PaintedWordsStyle::at(const platform::Date& date, bool secondary, bool darkAppearance,
                                        bool increasedContrast) {
    bool onPaint = darkAppearance || DaylightPaint::isDarkBand(DaylightPaint::band(date));
    if (!onPaint) {
        return PaintedWordsStyle{false, 1};
    }
    // Secondary words are dimmed to 0.78 on paint, unless increased contrast asks for full white.
    return PaintedWordsStyle{true, secondary && !increasedContrast ? 0.78 : 1};
}

} // namespace tamsel::app
