#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Core/Cloud/ChatRequestWire.h"
#include "Platform/Foundation/Error.h"

namespace tamsel {

// Trimming a chat body to what the cloud service accepts. Lengths are UTF-16 code units, the unit
// the service limits by, and every cut keeps whole characters.
namespace Chat {

class FitError : public platform::Error {
public:
    enum class Case { oversized };

    // The body cannot be brought within the limit.
    static FitError oversized();

    Case errorCase() const { return case_; }

private:
    explicit FitError(Case errorCase);

    Case case_;
};

inline constexpr std::size_t titleLimit = 200;
inline constexpr std::size_t attendeeCountLimit = 256;
inline constexpr std::size_t attendeeLimit = 256;
inline constexpr std::size_t notesLimit = 60'000;
inline constexpr std::size_t turnCountLimit = 20'000;
inline constexpr std::size_t speakerLimit = 20;
inline constexpr std::size_t turnTextLimit = 20'000;
inline constexpr std::size_t exchangeCountLimit = 10;
inline constexpr std::size_t exchangeQuestionLimit = 500;
inline constexpr std::size_t exchangeAnswerLimit = 4'000;
inline constexpr std::size_t requestQuestionLimit = 500;
inline constexpr std::int64_t contentLimit = 290'000;
// What a catch-up start that is no valid time label is sent as.
inline constexpr const char* latestTimeLabel = "999:59";

// The units of the notes, the enhanced notes, every turn's text, every exchange's question and answer
// and every search passage's text; nothing else counts.
std::int64_t contentLength(const ChatRequestWire& body);

// The body with every field within its limit, then, while the content is too long: the earliest
// turns dropped (never one ending after the protection point: `sinceMs`, else the request's `since`),
// the enhanced notes cut from their end, the oldest exchanges dropped. Throws FitError::oversized
// when even that is not enough. Notes, particulars, the request and search passages are only cut to
// their own limits.
ChatRequestWire fit(ChatRequestWire body, std::optional<std::int64_t> sinceMs);

} // namespace Chat

} // namespace tamsel
