// One very long meeting (about 5 MB of markdown) read from the store, and the two ways the tool serves it:
// `tamsel meeting` (the whole markdown, or its first or last span) and the MCP tool
// get_meeting (its first and last page). Each iteration is one request.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Core/Store/Store.h"
#include "Platform/Text/Graphemes.h"
#include "bench/Core/GeneratedStore.h"
#include "tamsel/CommandLine.h"
#include "tamsel/Library.h"
#include "tamsel/MCPTools.h"

namespace {

using namespace tamsel;

// A day-long call, both channels talking in turn, the call audio split among four
// diarized speakers, and a few vocabulary entries: about 5 MB once rendered.
constexpr std::int64_t callMs = 24LL * 3600 * 1000;
constexpr std::int64_t speakerTurnMs = 20'000;

std::filesystem::path temporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsel-pages-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

// The long meeting, written once by the app and closed, as the tool finds it.
class LongMeeting {
public:
    static const LongMeeting& shared() {
        static const LongMeeting instance;
        return instance;
    }

    const std::filesystem::path& folder() const { return folder_; }
    const platform::UUID& id() const { return id_; }
    // The offsets get_meeting's second and last pages start at, found by cutting the
    // whole markdown as the tool does.
    std::int64_t secondPageOffset() const { return secondPageOffset_; }
    std::int64_t lastPageOffset() const { return lastPageOffset_; }
    std::size_t markdownBytes() const { return markdownBytes_; }

    ~LongMeeting() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_.parent_path(), ignored);
    }

private:
    LongMeeting() : folder_(temporaryFolder() / "data") {
        std::uint64_t seed = 0x2545F4914F6CDD1DULL;
        {
            Store app(folder_);
            Meeting meeting;
            meeting.id = platform::UUID::random();
            meeting.title = "All-day planning";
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
            app.insertVocabularyEntry("Kalomi", std::nullopt);
            app.insertVocabularyEntry("Nepura", "ne pura");
            app.insertVocabularyEntry("Sitova", std::nullopt);
            id_ = meeting.id;
        }
        cli::Library library(Store::readOnlyAt(folder_));
        const std::string markdown = library.getMeeting(id_, 0, std::nullopt, std::nullopt, std::nullopt);
        markdownBytes_ = markdown.size();
        const std::vector<std::string> characters = platform::graphemes(markdown);
        const auto count = static_cast<std::int64_t>(characters.size());
        for (std::int64_t offset = 0; count - offset > cli::MCPTools::meetingPageLimit;) {
            std::int64_t cut = offset + cli::MCPTools::meetingPageLimit;
            for (std::int64_t index = cut - 1; index >= offset; --index) {
                if (characters[static_cast<std::size_t>(index)] == "\n") {
                    cut = index + 1;
                    break;
                }
            }
            offset = lastPageOffset_ = cut;
            if (secondPageOffset_ == 0) {
                secondPageOffset_ = cut;
            }
        }
    }

    std::filesystem::path folder_;
    platform::UUID id_;
    std::int64_t secondPageOffset_ = 0;
    std::int64_t lastPageOffset_ = 0;
    std::size_t markdownBytes_ = 0;
};

// The store's read of the whole meeting that both ways start with: the meeting, its segments with
// their word timings, speaker turns and notes, on a store opened once.
void BM_StoreReadsWholeMeeting(benchmark::State& state) {
    const LongMeeting& meeting = LongMeeting::shared();
    const Store store = Store::readOnlyAt(meeting.folder());
    std::size_t segments = 0;
    for (auto _ : state) {
        segments = store.meeting(meeting.id())->segments.size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_StoreReadsWholeMeeting)->Unit(benchmark::kMillisecond);

// `tamsel meeting <id> [--from ...] [--to ...]`, store opening included.
void BM_CommandLineMeeting(benchmark::State& state, std::vector<std::string> span) {
    const LongMeeting& meeting = LongMeeting::shared();
    cli::Startup startup;
    startup.dataDirectory = meeting.folder();
    startup.version = "dev";
    std::vector<std::string> arguments{"meeting", meeting.id().uuidString()};
    arguments.insert(arguments.end(), span.begin(), span.end());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream output;
        cli::runCommand(startup, arguments, output);
        bytes = output.view().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
    state.counters["meeting_bytes"] = static_cast<double>(meeting.markdownBytes());
}
BENCHMARK_CAPTURE(BM_CommandLineMeeting, whole, std::vector<std::string>{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommandLineMeeting, first_10_minutes, std::vector<std::string>{"--to", "10:00"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommandLineMeeting, last_10_minutes, std::vector<std::string>{"--from", "1430:00"})
    ->Unit(benchmark::kMillisecond);

// MCP get_meeting. The first page of a meeting is what a server's first request for it
// costs (its library opened, the meeting read and rendered); the server keeps its library,
// so later pages of the same meeting are cut from what the first one rendered.
enum class Page { first, second, last };

void BM_MCPGetMeetingPage(benchmark::State& state, Page which) {
    const LongMeeting& meeting = LongMeeting::shared();
    nlohmann::json arguments{{"id", meeting.id().uuidString()}};
    if (which == Page::second) {
        arguments["offset"] = meeting.secondPageOffset();
    } else if (which == Page::last) {
        arguments["offset"] = meeting.lastPageOffset();
    }
    const cli::MCPTools::Job job = cli::MCPTools::tool("get_meeting", arguments);
    const cli::MCPTools::Job firstPage =
        cli::MCPTools::tool("get_meeting", {{"id", meeting.id().uuidString()}});
    std::optional<cli::Library> kept;
    if (which != Page::first) {
        kept.emplace(Store::readOnlyAt(meeting.folder()));
        firstPage(*kept);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (which == Page::first) {
            bytes = job(cli::Library(Store::readOnlyAt(meeting.folder()))).size();
        } else {
            bytes = job(*kept).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_MCPGetMeetingPage, first, Page::first)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MCPGetMeetingPage, second, Page::second)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MCPGetMeetingPage, last, Page::last)->Unit(benchmark::kMillisecond);

} // namespace
