// The streams the views follow instead of polling.

#include "Core/Store/Store.h"

#include "Core/Store/DatabaseObservation.h"
#include "Core/Store/Search.h"

namespace tamsel {

namespace {

// The lists the app keeps are capped, so a re-run stays cheap however large the store grows.
constexpr std::int64_t observedRowLimit = 200;

} // namespace

platform::AsyncStream<std::vector<Dictation>> Store::observeDictations() const {
    return observeQuery<std::vector<Dictation>, false>(dbQueue_, {"dictation"}, [](Database& database) {
        return Records::fetchRecentDictations(database, observedRowLimit, std::nullopt);
    });
}

platform::AsyncStream<std::vector<MeetingRow>> Store::observeMeetingRows() const {
    return observeQuery<std::vector<MeetingRow>, false>(
        dbQueue_, {"meeting", "meeting_notes", "segment"}, [](Database& database) {
            return Search::fetchMeetingRows(database, observedRowLimit, std::nullopt, std::nullopt);
        });
}

platform::AsyncStream<std::vector<VocabularyEntry>> Store::observeVocabulary() const {
    return observeQuery<std::vector<VocabularyEntry>, false>(
        dbQueue_, {"vocabulary"}, [](Database& database) { return Records::fetchVocabulary(database); });
}

platform::AsyncThrowingStream<std::vector<MeetingChat>>
Store::observeChat(const platform::UUID& meetingID) const {
    return observeQuery<std::vector<MeetingChat>, true>(
        dbQueue_, {"meetingChat"},
        [meetingID](Database& database) { return fetchChat(database, meetingID); });
}

} // namespace tamsel
