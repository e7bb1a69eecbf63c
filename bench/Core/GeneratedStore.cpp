/*
 * Fills a store in a temporary folder with made-up meetings, notes and dictations for benchmarks
 * to read. All text comes from sentence(), which draws from a seed its caller owns and advances,
 * so the wording repeats from run to run while the record ids are random. shared() builds the
 * store on first use and keeps it until the process exits, when the destructor removes the folder.
 * addMeeting() and callSegments() supply further data on request.
 */
#include "bench/Core/GeneratedStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <system_error>

namespace tamsel::bench {

namespace {

// Talk is mostly filler words; the rest follows a Zipf-like spread over 3,000 content
// words, a few of them real topic words at chosen ranks (1 is the most frequent).
constexpr std::array<std::string_view, 24> fillers{
    "the",  "we",   "so",   "okay",  "yeah", "right", "think", "maybe", "really", "about", "with", "that",
    "just", "like", "know", "going", "team", "call",  "next",  "week",  "should", "can",   "will", "get",
};
constexpr std::array<std::pair<int, std::string_view>, 4> topicWords{{
    {40, "budget"},
    {60, "review"},
    {400, "roadmap"},
    {1200, "incident"},
}};
constexpr int contentWordCount = 3000;
constexpr double fillerShare = 0.6;

// The seed must not be zero: shifts and xors would keep it at zero, and every result would be
// zero. The multiplication shapes the result only and is not stored in the seed.
std::uint64_t nextRandom(std::uint64_t& seed) {
    // xorshift64*: fixed output for a fixed seed, fast enough not to show.
    seed ^= seed >> 12;
    seed ^= seed << 25;
    seed ^= seed >> 27;
    return seed * 2685821657736338717ULL;
}

double nextUnit(std::uint64_t& seed) {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
    // at least 0 and always below 1.
    return static_cast<double>(nextRandom(seed) >> 11) / static_cast<double>(1ULL << 53);
}

// A made-up word per rank, unique across ranks.
std::string contentWord(int rank) {
    for (const auto& [topicRank, word] : topicWords) {
        if (topicRank == rank) {
            return std::string(word);
        }
    }
    static constexpr std::array<std::string_view, 16> syllables{
        "ka", "lo", "mi", "ne", "pu", "ra", "si", "to", "va", "ze", "bo", "di", "fu", "go", "hi", "ju"};
    std::string word;
    // Writes the rank as three base-16 digits, lowest first, one syllable each. Rank 41 has the
    // digits 9, 2 and 0 and becomes "zemika". Three digits reach 4,095, enough to keep the 3,000
    // ranks apart.
    for (int value = rank, count = 0; count < 3; value /= 16, ++count) {
        word += syllables[static_cast<std::size_t>(value % 16)];
    }
    return word;
}

// Running totals of 1/rank, built once: 1, 1.5, 1.83 and so on. They only grow, which the binary
// search in sentence() needs.
const std::vector<double>& cumulativeWeights() {
    static const std::vector<double> weights = [] {
        std::vector<double> cumulative;
        double total = 0;
        for (int rank = 1; rank <= contentWordCount; ++rank) {
            total += 1.0 / rank;
            cumulative.push_back(total);
        }
        return cumulative;
    }();
    return weights;
}

std::filesystem::path temporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsel-store-bench-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so `pattern` holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

Meeting meetingRecord(int number) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    // Meetings start an hour apart and last half an hour. The LL suffix makes the product 64-bit;
    // as an int it would overflow from meeting 597 on.
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'600'000'000'000 + number * 3'600'000LL);
    meeting.endedAt = meeting.startedAt.addingSeconds(1800);
    meeting.title = "Weekly sync " + std::to_string(number);
    meeting.attendees = {"Ann", "Bo"};
    meeting.state = Meeting::State::ready;
    const std::string base = "/data/Meetings/" + meeting.id.uuidString();
    // 5000 ms per segment, the spacing segmentsOf() uses, times 16 frames per millisecond.
    const std::int64_t frames = GeneratedStore::segmentsPerMeeting * 5000 * 16;
    meeting.you = Meeting::Channel{base + "-you.m4a", 0, 0, frames};
    meeting.others = Meeting::Channel{base + "-others.m4a", 0, frames, frames};
    return meeting;
}

// Each word of `text` timed one after another from `startMs`, as the transcriber stores them: the
// store and the tool read a segment's words, not its text.
std::vector<Word> timedWords(const std::string& text, std::int64_t startMs, std::int64_t everyMs) {
    std::vector<Word> timed;
    std::istringstream words(text);
    std::int64_t wordMs = startMs;
    for (std::string word; words >> word; wordMs += everyMs) {
        // Each word ends 10 ms before the next begins: with everyMs at 300 the first two run from
        // 0 to 290 and from 300 to 590.
        timed.push_back(Word{word, wordMs, wordMs + everyMs - 10});
    }
    return timed;
}

std::vector<Segment> segmentsOf(const Meeting& meeting, std::uint64_t& seed) {
    std::vector<Segment> segments;
    for (int index = 0; index < GeneratedStore::segmentsPerMeeting; ++index) {
        const std::int64_t startMs = index * 5000;
        std::string text = sentence(seed, 12);
        // Has to read the text before it is moved into the segment below. Twelve words at 300 ms
        // end at 3590 ms, inside the segment's 4000.
        std::vector<Word> words = timedWords(text, startMs, 300);
        segments.push_back(Segment{platform::UUID::random(), meeting.id, Segment::Channel::you, startMs,
                                   startMs + 4000, std::move(text), std::move(words)});
    }
    return segments;
}

} // namespace

std::string sentence(std::uint64_t& seed, int words) {
    const std::vector<double>& weights = cumulativeWeights();
    std::string text;
    for (int index = 0; index < words; ++index) {
        if (index > 0) {
            text += ' ';
        }
        if (nextUnit(seed) < fillerShare) {
            text += fillers[nextRandom(seed) % fillers.size()];
        } else {
            // Finds the first running total above the draw, so a rank is hit in proportion to
            // 1/rank: a draw of 1.2 passes 1, stops at 1.5 and gives rank 2. Should rounding push
            // the draw up to the last total, the search returns the end, and the limit turns that
            // into rank 3000.
            auto found = std::upper_bound(weights.begin(), weights.end(), nextUnit(seed) * weights.back());
            text += contentWord(
                static_cast<int>(std::min<std::ptrdiff_t>(found - weights.begin(), contentWordCount - 1)) +
                1);
        }
    }
    return text;
}

const GeneratedStore& GeneratedStore::shared() {
    static const GeneratedStore instance;
    return instance;
}

// The store lives inside the folder, so folder_ must be initialised before store_.
GeneratedStore::GeneratedStore() : folder_(temporaryFolder()), store_(folder_ / "data") {
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int number = 0; number < meetingCount; ++number) {
        meetingIDs_.push_back(addMeeting(number).id);
        store_.saveUserNotes("# Plan\n- " + sentence(seed, 8) + "\n- " + sentence(seed, 6),
                             meetingIDs_.back());
    }
    for (int number = 0; number < dictationCount; ++number) {
        Dictation dictation;
        dictation.id = platform::UUID::random();
        dictation.createdAt =
            platform::Date::fromMillisecondsSince1970(1'600'000'000'000 + number * 60'000LL);
        dictation.rawText = sentence(seed, 20);
        dictation.cleanText = dictation.rawText;
        dictation.durationMs = 4000;
        store_.insert(dictation);
    }
}

GeneratedStore::~GeneratedStore() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

Meeting GeneratedStore::addMeeting(int number) const {
    // The seed depends on the number alone, so a meeting gets the same words whatever was added
    // before it.
    std::uint64_t seed = 0xD1B54A32D192ED03ULL + static_cast<std::uint64_t>(number);
    Meeting meeting = meetingRecord(number);
    // The meeting goes in before its segments, which refer to it by id.
    store_.insert(meeting);
    store_.commitSegments(segmentsOf(meeting, seed), meeting.id, Segment::Channel::you, 0,
                          *meeting.you.savedThroughFrame);
    return meeting;
}

std::vector<Segment> callSegments(const Meeting& meeting, Segment::Channel channel, std::int64_t callMs,
                                  std::uint64_t& seed) {
    constexpr std::int64_t segmentEveryMs = 4000;
    constexpr int wordsPerSegment = 18;
    std::vector<Segment> segments;
    // The other channel starts 2000 ms later. As segments last 1800 ms, the two sides take turns
    // without overlapping: 0 to 1800, 2000 to 3800, 4000 to 5800.
    const std::int64_t offset = channel == Segment::Channel::you ? 0 : segmentEveryMs / 2;
    // A segment is made only if 2000 ms of the call remain from its start. A call of 10,000 ms
    // gives `you` three segments, at 0, 4000 and 8000, and the other channel two, at 2000 and
    // 6000.
    for (std::int64_t startMs = offset; startMs + segmentEveryMs / 2 <= callMs; startMs += segmentEveryMs) {
        Segment segment{platform::UUID::random(), meeting.id, channel, startMs, startMs + 1800, "", {}};
        segment.text = sentence(seed, wordsPerSegment);
        // Eighteen words at 100 ms end at 1790 ms, just inside the segment.
        segment.words = timedWords(segment.text, startMs, 100);
        segments.push_back(std::move(segment));
    }
    return segments;
}

} // namespace tamsel::bench
