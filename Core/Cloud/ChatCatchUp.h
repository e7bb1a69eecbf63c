#pragma once

#include <cstdint>
#include <vector>

#include "Core/Model/MeetingChat.h"
#include "Core/Transcription/Transcript.h"

namespace tamsel {

namespace Chat {

// Where the next catch-up reports from: the `throughMs` of the thread's last answered catch-up, or 0.
std::int64_t since(const std::vector<MeetingChat>& thread);

// No turn of the others channel ends after `sinceMs`; what the user said never counts as new.
bool nothingNew(const std::vector<TranscriptTurn>& turns, std::int64_t sinceMs);

} // namespace Chat

} // namespace tamsel
