#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/ChatCitation.h"
#include "Core/Model/ChatPassage.h"
#include "Core/Model/Meeting.h"
#include "Core/Transcription/Transcript.h"

namespace tamsel {

// The citation markers of chat answers: "[" key "]", where a key is "notes", "enhanced", a time
// label of 1 to 3 digits, ":" and 2 digits ("12:34"), or "P" and digits for one of the record's
// passages. Keys are matched exactly, with case. Pure functions of their text.
namespace Chat {

// The ask markup tidying, then every bracket group whose pieces (split at commas, spaces, tabs and
// line feeds) are all keys written as one marker per key: "[12:34, notes]" gives "[12:34][notes]".
// Other groups, empty ones included, stay as they are. Normalising twice changes nothing.
std::string normalizeCitationMarkup(std::string_view text);

// The markers of `text` resolved against the meeting, its transcript turns and the record's
// passages, one citation per key in order of first appearance; a key that points at nothing is
// left out.
std::vector<ChatCitation> citations(std::string_view text, const Meeting& meeting,
                                    const std::vector<TranscriptTurn>& turns,
                                    const std::vector<ChatPassage>& passages);

// The answer as read: every marker with a key taken out (whether or not it points at anything),
// no space left before . , ! ? ; or :, runs of spaces and tabs made one space, both ends trimmed.
std::string displayText(std::string_view text);

} // namespace Chat

} // namespace tamsel
