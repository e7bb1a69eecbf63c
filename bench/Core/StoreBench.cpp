// The store's hot paths on a store of 2,000 meetings with 100 segments each: search,
// the meeting list, a dictation saved while a transcription commits, and the writes
// whose full-text triggers look rows up by unindexed columns (a notes save, a delete).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <thread>

#include "bench/Core/GeneratedStore.h"

namespace tamsel {
namespace {

using bench::GeneratedStore;

// From the most common word (in about a third of all segments) to a title.
constexpr std::array<const char*, 5> searchQueries{"team", "budget", "budget review", "roadmap incident",
                                                   "weekly sync 1234"};

void BM_Search(benchmark::State& state) {
    // The first use of shared() in the process builds the whole store, so it stays outside the
    // timed loop.
    const Store& store = GeneratedStore::shared().store();
    const char* query = searchQueries.at(static_cast<std::size_t>(state.range(0)));
    // Kept outside the loop because the label shows the count from the last search.
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = store.search(query).size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(std::string("\"") + query + "\", " + std::to_string(hits) + " hits");
}
// DenseRange includes both ends, hence the minus one: arguments 0 to 4 for the five queries.
BENCHMARK(BM_Search)->DenseRange(0, searchQueries.size() - 1)->Unit(benchmark::kMillisecond);

void BM_FetchMeetingRows(benchmark::State& state) {
    const Store& store = GeneratedStore::shared().store();
    for (auto _ : state) {
        auto rows = store.meetingRows(200, std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FetchMeetingRows)->Unit(benchmark::kMillisecond);

// Advances the caller's seed, so successive dictations get different text, and gives each a fresh
// id so that repeated inserts add new rows.
Dictation newDictation(std::uint64_t& seed) {
    Dictation dictation;
    dictation.id = platform::UUID::random();
    dictation.createdAt = platform::Date::now();
    dictation.rawText = bench::sentence(seed, 20);
    dictation.durationMs = 4000;
    return dictation;
}

// A transcriber committing 10 segments at a time, each commit continuing the last.
class CommittingTranscriber {
public:
    explicit CommittingTranscriber(const GeneratedStore& generated)
        : meeting_(generated.addMeeting(GeneratedStore::meetingCount + 1)) {
        const Store& store = generated.store();
        // addMeeting() has already committed segments under the frame guard. Putting the others'
        // channel back to frame 0 lets the first commit below start there.
        store.write([&](Database& database) {
            database.execute("UPDATE meeting SET others_processed_through_frame = 0 WHERE id = ?",
                             {meeting_.id});
        });
        // Started in the constructor body, after the update above, so the first commit finds the
        // frame already reset.
        thread_ = std::jthread([this, &store](std::stop_token stop) {
            std::uint64_t seed = 7;
            std::int64_t frame = 0;
            while (!stop.stop_requested()) {
                std::vector<Segment> segments;
                // There are 16 frames to a millisecond, so a commit of 16,000 frames covers one
                // second, and its ten segments start 100 ms apart and last 90. The second commit
                // has frame 16,000 and startMs 1,000, with segments from 1,000-1,090 to
                // 1,900-1,990.
                const std::int64_t startMs = frame / 16;
                for (int index = 0; index < 10; ++index) {
                    std::int64_t at = startMs + index * 100;
                    segments.push_back(Segment{platform::UUID::random(),
                                               meeting_.id,
                                               Segment::Channel::others,
                                               at,
                                               at + 90,
                                               bench::sentence(seed, 12),
                                               {}});
                }
                // Each range starts at the frame where the last one ended, so the commits follow
                // on without a gap or overlap.
                store.commitSegments(segments, meeting_.id, Segment::Channel::others, frame, frame + 16'000);
                frame += 16'000;
                // Counted once the commit has returned. Relaxed order is enough, since the number
                // guards no other data.
                commits_.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    // The thread is joined before the meeting is deleted, as a commit already under way still
    // finishes after the stop request and needs its meeting. The delete takes the extra segments
    // out of the store that the other benchmarks share.
    ~CommittingTranscriber() {
        thread_.request_stop();
        thread_.join();
        GeneratedStore::shared().store().deleteMeeting(meeting_.id);
    }

    std::int64_t commits() const { return commits_.load(); }

private:
    Meeting meeting_;
    std::atomic<std::int64_t> commits_ = 0;
    std::jthread thread_;
};

// The app's meeting list: a consumer taking every delivery of the meeting-row stream,
// which re-runs after each segment commit.
class MeetingListViewer {
public:
    // The stream is opened before the thread starts, so the reader has it from its first next().
    explicit MeetingListViewer(const Store& store) : rows_(store.observeMeetingRows()) {
        thread_ = std::jthread([this](std::stop_token stop) {
            while (rows_.next(stop)) {
                deliveries_.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }

    std::int64_t deliveries() const { return deliveries_.load(); }

private:
    platform::AsyncStream<std::vector<MeetingRow>> rows_;
    std::atomic<std::int64_t> deliveries_ = 0;
    // Stopped first: stopping its wait also cancels the stream.
    std::jthread thread_;
};

// The argument adds load step by step: 0 inserts alone, 1 adds the transcriber, 2 adds the list
// viewer as well. The inserted dictations stay in the shared store.
void BM_DictationInsert(benchmark::State& state) {
    const GeneratedStore& generated = GeneratedStore::shared();
    std::uint64_t seed = 11;
    std::optional<CommittingTranscriber> transcriber;
    // Declared after the transcriber and so destroyed first: the viewer has stopped before the
    // transcriber deletes its meeting.
    std::optional<MeetingListViewer> viewer;
    if (state.range(0) >= 1) {
        transcriber.emplace(generated);
    }
    if (state.range(0) >= 2) {
        viewer.emplace(generated.store());
    }
    for (auto _ : state) {
        generated.store().insert(newDictation(seed));
    }
    if (transcriber) {
        // kIsRate divides the count by the elapsed time, so the report shows commits per second, a
        // check on how much competing work the inserts ran against.
        state.counters["segment_commits"] =
            benchmark::Counter(static_cast<double>(transcriber->commits()), benchmark::Counter::kIsRate);
    }
    if (viewer) {
        state.counters["list_deliveries"] =
            benchmark::Counter(static_cast<double>(viewer->deliveries()), benchmark::Counter::kIsRate);
    }
    const char* const labels[] = {"alone", "while segments are committed",
                                  "while segments are committed and the meeting list is observed"};
    state.SetLabel(labels[static_cast<std::size_t>(state.range(0))]);
}
BENCHMARK(BM_DictationInsert)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SaveUserNotes(benchmark::State& state) {
    const GeneratedStore& generated = GeneratedStore::shared();
    const platform::UUID meetingID = generated.meetingIDs()[GeneratedStore::meetingCount / 2];
    std::uint64_t seed = 13;
    for (auto _ : state) {
        // The seed moves on with each pass, so every save writes different notes to the same
        // meeting instead of repeating the text already there.
        generated.store().saveUserNotes("# Plan\n- " + bench::sentence(seed, 10), meetingID);
    }
}
BENCHMARK(BM_SaveUserNotes)->Unit(benchmark::kMillisecond);

void BM_DeleteMeeting(benchmark::State& state) {
    const GeneratedStore& generated = GeneratedStore::shared();
    // Starts at 2,010, clear of the 2,001 that CommittingTranscriber uses, and goes up so that
    // each pass deletes a meeting with its own number.
    int number = GeneratedStore::meetingCount + 10;
    for (auto _ : state) {
        // Adding the meeting and its notes is left out of the time, so only the delete counts. The
        // notes give it a row with notes to remove, and each pass leaves the store with as many
        // meetings as before.
        state.PauseTiming();
        Meeting meeting = generated.addMeeting(number++);
        generated.store().saveUserNotes("# Notes\n- to be deleted", meeting.id);
        state.ResumeTiming();
        generated.store().deleteMeeting(meeting.id);
    }
}
BENCHMARK(BM_DeleteMeeting)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tamsel
