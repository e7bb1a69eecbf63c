/*
 * Builds meetings, transcript segments and dictations with random ids and plain default values,
 * and puts them in the store the builder owns. The id of a returned meeting is what ties later
 * segments to it.
 */
#include "tests/Support/StoreBuilder.h"

#include "Core/Model/Ask.h"

namespace tamsel::testing {

platform::Date onMarch14(double seconds) {
    return Ask::startOfLocalDay("2025-03-14")->addingSeconds(seconds);
}

// Without a duration endedAt stays unset, whatever the state passed in. The audio paths are only
// names made from the id; no file is created for them.
Meeting StoreBuilder::record(std::string title, platform::Date startedAt,
                             std::optional<double> durationSeconds, Meeting::State state) {
    Meeting record;
    record.id = platform::UUID::random();
    record.title = std::move(title);
    record.startedAt = startedAt;
    if (durationSeconds) {
        record.endedAt = startedAt.addingSeconds(*durationSeconds);
    }
    record.state = state;
    record.you.audioURL = "/data/Meetings/" + record.id.uuidString() + "-you.wav";
    record.others.audioURL = "/data/Meetings/" + record.id.uuidString() + "-others.wav";
    return record;
}

Meeting StoreBuilder::meeting(std::string title, platform::Date startedAt,
                              std::optional<double> durationSeconds, Meeting::State state) {
    Meeting made = record(std::move(title), startedAt, durationSeconds, state);
    store_.insert(made);
    return made;
}

// With the default times, two lines become segments at 0 to 1000 ms and 10000 to 11000 ms. A
// spacing below 1000 would make neighbours overlap, since each segment lasts one second.
void StoreBuilder::say(const Meeting& meeting, Segment::Channel channel,
                       const std::vector<std::string>& lines, std::int64_t firstMs, std::int64_t spacingMs) {
    std::vector<Segment> segments;
    std::int64_t startMs = firstMs;
    for (const std::string& line : lines) {
        segments.push_back(Segment{platform::UUID::random(),
                                   meeting.id,
                                   channel,
                                   startMs,
                                   startMs + 1'000,
                                   line,
                                   {Word{line, startMs, startMs + 1'000}}});
        startMs += spacingMs;
    }
    // By now startMs is one spacing past the last segment's start, 20000 in that example; with no
    // lines it is still firstMs.
    store_.commitSegments(segments, channel, startMs);
}

// The duration is one second whatever the text; cleanText may be nullopt.
Dictation StoreBuilder::dictation(std::string rawText, std::optional<std::string> cleanText,
                                  platform::Date createdAt) {
    Dictation record;
    record.id = platform::UUID::random();
    record.createdAt = createdAt;
    record.rawText = std::move(rawText);
    record.cleanText = std::move(cleanText);
    record.durationMs = 1'000;
    store_.insert(record);
    return record;
}

} // namespace tamsel::testing
