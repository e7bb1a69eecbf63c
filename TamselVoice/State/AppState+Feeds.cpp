// What the services feed in: calendar snapshots, meeting rows, the vocabulary, the offer, the minute tick,
// and the home page's speech spans built from them.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::applyCalendar(const CalendarFeed::Snapshot& /*snapshot*/) {}

void AppState::applyMeetingRows(const std::vector<MeetingRow>& /*rows*/) {}

void AppState::applyVocabulary(const std::vector<VocabularyEntry>& /*entries*/) {}

void AppState::recomputeUpcoming(platform::Date /*now*/) {}

void AppState::applyOffer(const std::optional<Offer>& /*newOffer*/) {}

void AppState::applySystemAudio(std::optional<bool> /*value*/) {}

void AppState::applyMinute(platform::Date /*date*/) {}

void AppState::refreshHomeSpeech() {}

} // namespace tamsel::app
