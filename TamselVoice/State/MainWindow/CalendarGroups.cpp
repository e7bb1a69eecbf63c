/*
 * Gathers calendars by account and splits packed colours into components.
 */
#include "TamselVoice/State/MainWindow/CalendarGroups.h"

#include <map>

namespace tamsel::app {

std::vector<CalendarGroup> CalendarGroups::of(const std::vector<CalendarInfo>& calendars) {
    // The map's sorted keys set the order of the groups; push_back keeps each account's calendars
    // in input order.
    std::map<std::string, std::vector<CalendarInfo>> byAccount;
    for (const CalendarInfo& calendar : calendars) {
        byAccount[calendar.account].push_back(calendar);
    }
    std::vector<CalendarGroup> groups;
    groups.reserve(byAccount.size());
    for (auto& [account, members] : byAccount) {
        groups.push_back({account, std::move(members)});
    }
    return groups;
}

CalendarGroups::Color CalendarGroups::color(std::uint32_t colorHex) {
    // 0xFF8000 gives 1, 128 / 255 (about 0.502) and 0; bits above the lowest 24 are ignored.
    return {double((colorHex >> 16) & 0xFF) / 255, double((colorHex >> 8) & 0xFF) / 255,
            double(colorHex & 0xFF) / 255};
}

} // namespace tamsel::app
