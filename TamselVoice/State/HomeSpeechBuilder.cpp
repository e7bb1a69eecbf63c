#include "TamselVoice/State/HomeSpeechBuilder.h"

#include <optional>
#include <utility>

#include "Core/Transcription/Transcript.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel::app {

namespace {

// Segments closer than this that say the same are one segment heard twice.
constexpr std::int64_t homeSpeechDedupeWindowMs = 500;

// One meeting's speech placed on the wall clock, a span per segment heard once; none when it cannot be
// read. Runs off the main thread: the de-duplication of a long meeting takes a while.
std::optional<std::vector<SpeechSpan>> speechSpansOfMeeting(const Store& store, const MeetingRow& row) {
    std::optional<Store::WholeMeeting> loaded = store.meeting(row.id);
    if (!loaded) {
        return std::nullopt;
    }
    return speechSpans(Transcript::dedupe(loaded->segments, homeSpeechDedupeWindowMs), row.startedAt);
}

} // namespace

// The rows still to build, and the spans built so far.
struct HomeSpeechBuilder::Run {
    std::stop_token stop;
    std::shared_ptr<Store> store;
    std::vector<MeetingRow> rows;
    std::size_t next = 0;
    std::vector<SpeechSpan> spans;
};

HomeSpeechBuilder::HomeSpeechBuilder(Tracked<std::vector<SpeechSpan>>& homeSpeech, SpeechCache& cache,
                                     platform::MainQueue& queue, platform::Executor& executor)
    : homeSpeech_(homeSpeech), cache_(cache), queue_(queue), executor_(executor) {}

void HomeSpeechBuilder::start(std::vector<MeetingRow> rows, std::shared_ptr<Store> store,
                              std::stop_token stop) {
    auto run = std::make_shared<Run>();
    run->stop = std::move(stop);
    run->store = std::move(store);
    run->rows = std::move(rows);
    queue_.async([this, alive = std::weak_ptr<int>(lifetime_), run] {
        if (!alive.expired()) {
            continueRun(run);
        }
    });
}

void HomeSpeechBuilder::continueRun(std::shared_ptr<Run> run) {
    if (run->stop.stop_requested()) {
        return;
    }
    while (run->next < run->rows.size()) {
        const auto cached = cache_.find(run->rows[run->next].id);
        if (cached == cache_.end()) {
            break;
        }
        run->spans.insert(run->spans.end(), cached->second.begin(), cached->second.end());
        ++run->next;
    }
    if (run->next == run->rows.size()) {
        if (!run->stop.stop_requested()) {
            homeSpeech_.set(std::move(run->spans));
        }
        return;
    }
    awaitStep(
        executor_, queue_, lifetime_,
        [store = run->store, row = run->rows[run->next]] { return speechSpansOfMeeting(*store, row); },
        [this, run](Awaited<std::optional<std::vector<SpeechSpan>>>& result) {
            // A newer build has taken over: this one caches and shows nothing more.
            if (run->stop.stop_requested()) {
                return;
            }
            const MeetingRow& row = run->rows[run->next++];
            std::optional<std::vector<SpeechSpan>> spans;
            try {
                spans = std::move(result.get());
            } catch (...) {
                // Skipped, and read again by the next build since nothing is cached for it.
            }
            if (spans) {
                run->spans.insert(run->spans.end(), spans->begin(), spans->end());
                cache_[row.id] = std::move(*spans);
            }
            continueRun(run);
        });
}

} // namespace tamsel::app
