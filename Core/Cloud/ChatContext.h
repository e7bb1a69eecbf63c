#pragma once

#include <vector>

#include "Core/Cloud/ChatRequestWire.h"
#include "Core/Model/ChatPassage.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/Date.h"

namespace tamsel {

// The context a chat request sends about its meeting. Pure functions of their arguments.
namespace Chat {

// The last 10 answered rows of `thread` (oldest first) as exchanges: a catch-up asks "Catch me up",
// and each answer's passage markers are renumbered into `passages`, where every passage the kept rows
// cite is appended once (same meeting and place, one number), numbered on from its length. A passage
// marker a row has no passage for is deleted from its answer.
std::vector<ChatRequestWire::Exchange> threadContext(const std::vector<MeetingChat>& thread,
                                                     std::vector<ChatPassage>& passages);

// The first, unfitted body of `record`'s request: the meeting's particulars, notes and enhanced notes,
// every turn, the thread read before the record was stored (whose cited passages go into the
// record's passages) and the request itself, round 1 without searches. A catch-up asks from the
// record's `sinceMs`; `now` gives today's local date.
ChatRequestWire firstBody(const Meeting& meeting, const MeetingNotes& notes,
                          const std::vector<TranscriptTurn>& turns, const std::vector<MeetingChat>& thread,
                          MeetingChat& record, const platform::Date& now);

} // namespace Chat

} // namespace tamsel
