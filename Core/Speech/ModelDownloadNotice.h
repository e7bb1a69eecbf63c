#pragma once

#include <optional>
#include <string>

namespace tamsel {

// Where a model fetched on first need stands, as the page that needs it tells it (the meeting page the
// model that labels speakers, the Vocabulary page the keyword model): its download running (`downloading`,
// from 0 to 1), the reason it could not be had (`unavailable`, in the app's words), or neither (not needed
// yet, cached, or loaded).
struct ModelDownloadNotice {
    std::optional<double> downloading;
    std::optional<std::string> unavailable;

    friend bool operator==(const ModelDownloadNotice&, const ModelDownloadNotice&) = default;
};

} // namespace tamsel
