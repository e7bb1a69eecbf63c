/*
 * Turns a model's download notice into one line of page text, joining the caller's lead straight
 * to the cause or percent, so any space between them must be part of the lead.
 */
#include "TamselVoice/State/ModelDownloadNoticeText.h"

#include "TamselVoice/State/DownloadPercent.h"

namespace tamsel::app {

std::optional<std::string> modelDownloadNoticeText(const ModelDownloadNotice& notice,
                                                   std::string_view unavailableLead,
                                                   std::string_view downloadingLead) {
    // A notice with both fields set shows the cause, as this test comes first.
    if (notice.unavailable) {
        return std::string(unavailableLead) + *notice.unavailable;
    }
    if (notice.downloading) {
        return std::string(downloadingLead) + std::to_string(downloadPercent(*notice.downloading)) + "%";
    }
    return std::nullopt;
}

} // namespace tamsel::app
