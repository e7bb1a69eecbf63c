// Writes one long meeting (three hours unless told otherwise) into a data folder, as the app leaves it:
// both channels talking in turn (a segment every 4 s with its word timings), the call audio split among
// four diarized speakers, notes and a few vocabulary entries. Prints the meeting's id, for
// bench/tamsel/meeting-vs-sqlite.sh. The entries are near some of the made-up words the meeting holds,
// so that reading it asks the spell checker, unless `distant` asks for entries near none of them.
//
//     tamsel_bench_long_meeting <data folder> [hours] [distant]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "Core/Store/Store.h"
#include "bench/Core/GeneratedStore.h"

namespace {

using namespace tamsel;

constexpr std::int64_t speakerTurnMs = 20'000;

} // namespace

int main(int argc, char** argv) {
    const long hours = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 3;
    const bool distant = argc == 4 && std::string_view(argv[3]) == "distant";
    if (argc < 2 || argc > 4 || hours < 1 || hours > 48 || (argc == 4 && !distant)) {
        std::fprintf(stderr, "usage: %s <data folder> [hours, 1 to 48] [distant]\n", argv[0]);
        return 1;
    }
    const std::int64_t callMs = hours * 3600 * 1000;
    std::uint64_t seed = 0x2545F4914F6CDD1DULL;
    Store app(argv[1]);
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.title = "Quarterly planning";
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    meeting.endedAt = meeting.startedAt.addingSeconds(static_cast<double>(callMs) / 1000);
    meeting.state = Meeting::State::ready;
    meeting.you = Meeting::Channel{"/data/Meetings/you.m4a", 0, 0, 0};
    meeting.others = Meeting::Channel{"/data/Meetings/others.m4a", 0, 0, 0};
    app.insert(meeting);
    app.commitSegments(bench::callSegments(meeting, Segment::Channel::you, callMs, seed),
                       Segment::Channel::you, callMs);
    app.commitSegments(bench::callSegments(meeting, Segment::Channel::others, callMs, seed),
                       Segment::Channel::others, callMs);
    std::vector<SpeakerTurn> turns;
    for (std::int64_t startMs = 0; startMs < callMs; startMs += speakerTurnMs) {
        turns.push_back(SpeakerTurn{(startMs / speakerTurnMs) % 4, startMs, startMs + speakerTurnMs});
    }
    app.replaceSpeakerTurns(turns, meeting.id);
    app.saveUserNotes("# Plan\n- " + bench::sentence(seed, 12), meeting.id);
    if (distant) {
        app.insertVocabularyEntry("Xerophyte", std::nullopt);
        app.insertVocabularyEntry("Quondam", std::nullopt);
        app.insertVocabularyEntry("Bricolage", std::nullopt);
    } else {
        app.insertVocabularyEntry("Kalomi", std::nullopt);
        app.insertVocabularyEntry("Nepura", "ne pura");
        app.insertVocabularyEntry("Sitova", std::nullopt);
    }
    std::printf("%s\n", meeting.id.uuidString().c_str());
    return 0;
}
