// Copying a meeting: the clipboard's HTML fragment of a three-hour meeting's markdown (lines classified,
// lists nested, each line's inline markdown parsed on its own) beside md4c's own HTML renderer, which
// parses the same text once as a whole document.
#include <benchmark/benchmark.h>

#include <md4c-html.h>

#include <string>
#include <vector>

#include "Core/Transcription/Transcript.h"
#include "TamselVoice/State/Meetings/MeetingClipboard.h"
#include "bench/TamselVoice/SpokenSegment.h"

namespace {

using namespace tamsel;

constexpr std::int64_t threeHoursMs = 3 * 60 * 60 * 1000;
constexpr std::int64_t clipboardSegmentMs = 12'000;

// One segment of twenty words, plain speech or with some of them marked up as cloud notes are; the two
// channels take turns.
Segment clipboardSegment(const platform::UUID& meetingID, int number, std::int64_t startMs, bool markedUp) {
    static const std::vector<std::string> plainWords{
        "so", "the",  "budget", "review", "is",  "next", "week", "v2", "okay", "and",
        "we", "ship", "soon",   "never",  "see", "doc",  "for",  "Q3", "and",  "more"};
    static const std::vector<std::string> markedWords{
        "so",   "the", "**budget**", "review", "is",     "next",      "week", "`v2`",
        "okay", "and", "we",         "ship",   "*soon*", "~~never~~", "see",  "[doc](https://ex.com/d)",
        "for",  "Q3",  "&",          "more"};
    return app::bench::spokenSegment(meetingID, number, startMs, clipboardSegmentMs,
                                     markedUp ? markedWords : plainWords);
}

// The document the meeting page copies: title, date, notes with headings and nested lists, then every
// turn of three hours of speech.
std::string threeHourMeetingMarkdown(bool markedUp) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.title = "Quarterly planning";
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    meeting.endedAt = meeting.startedAt.addingSeconds(threeHoursMs / 1000.0);
    meeting.attendees = {"Ana", "Bo", "Chen"};
    std::string notes;
    for (int section = 1; section <= 12; ++section) {
        notes += "## Topic " + std::to_string(section) + "\n- Budget **approved** for Q" +
                 std::to_string(section % 4 + 1) +
                 "\n  - review with `finance`\n  - see [plan](https://ex.com/p)\n" + std::to_string(section) +
                 ". Ship ~~soon~~ today\nOpen question: who owns it?\n\n";
    }
    std::vector<Segment> segments;
    int number = 0;
    for (std::int64_t startMs = 0; startMs < threeHoursMs; startMs += clipboardSegmentMs) {
        segments.push_back(clipboardSegment(meeting.id, number++, startMs, markedUp));
    }
    return Transcript::markdown(meeting, segments, notes, {}, {}, {}, std::nullopt);
}

void BM_MeetingClipboardHTML(benchmark::State& state) {
    const std::string markdown = threeHourMeetingMarkdown(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::MeetingClipboard::html(markdown));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
    state.counters["markdown_bytes"] = static_cast<double>(markdown.size());
}
// Argument: 0 for plain speech, 1 for speech marked up in every segment.
BENCHMARK(BM_MeetingClipboardHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Md4cHTMLRenderer(benchmark::State& state) {
    const std::string markdown = threeHourMeetingMarkdown(state.range(0) != 0);
    const auto collect = [](const MD_CHAR* text, MD_SIZE size, void* output) {
        static_cast<std::string*>(output)->append(text, size);
    };
    for (auto _ : state) {
        std::string html;
        md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), collect, &html,
                MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS, 0);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
}
BENCHMARK(BM_Md4cHTMLRenderer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
