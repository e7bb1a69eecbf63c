#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Speech/ModelDownloadNotice.h"

namespace tamsel::app {

// The line a page shows for a model it fetches on first need: `unavailableLead` and the cause when the
// model could not be had, `downloadingLead` and the whole percent while it downloads, nothing otherwise.
std::optional<std::string> modelDownloadNoticeText(const ModelDownloadNotice& notice,
                                                   std::string_view unavailableLead,
                                                   std::string_view downloadingLead);

} // namespace tamsel::app
