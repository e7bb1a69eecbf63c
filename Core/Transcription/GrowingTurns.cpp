/*
 * Turns segments into finished turns in two stages: raw turns put together by the merger, then
 * finished texts made from them with the vocabulary. Each kept segment leaves a checkpoint, so
 * `update` can cut the raw turns back to the last unchanged segment and add only what follows. The
 * order inside `update` matters: the vocabulary and the merger are renewed first, because the
 * rollback and the finishing both use them.
 */
#include "Core/Transcription/GrowingTurns.h"

#include <algorithm>
#include <iterator>

#include "Platform/Text/SpellChecker.h"

namespace tamsel {

GrowingTurns::GrowingTurns() = default;
GrowingTurns::~GrowingTurns() = default;

void GrowingTurns::reset() {
    deduped_ = DedupedSegments(Transcript::echoWindowMs);
    entries_.clear();
    vocabulary_.reset();
    speakerTurns_.clear();
    merger_.reset();
    checkpoints_.clear();
    raw_.clear();
    turns_.clear();
}

std::size_t GrowingTurns::rollBackTo(std::size_t segmentCount) {
    // Only ever shrinks: the minimum keeps the resize from adding blank checkpoints when more
    // segments are unchanged than were taken in.
    checkpoints_.resize(std::min(segmentCount, checkpoints_.size()));
    if (checkpoints_.empty()) {
        raw_.clear();
        merger_->carrySpeaker(std::nullopt);
        return 0;
    }
    const Checkpoint& checkpoint = checkpoints_.back();
    raw_.resize(checkpoint.turnCount);
    merger_->carrySpeaker(checkpoint.carriedSpeaker);
    if (raw_.empty()) {
        return 0;
    }
    // Later segments may have run on in the last turn.
    raw_.back().text.resize(checkpoint.lastTextSize);
    raw_.back().endMs = checkpoint.lastEndMs;
    return raw_.size() - 1;
}

std::size_t GrowingTurns::update(const std::vector<Segment>& segments,
                                 const std::vector<VocabularyEntry>& entries,
                                 const std::vector<SpeakerTurn>& speakerTurns) {
    const bool entriesChanged = entries != entries_;
    if (entriesChanged) {
        entries_ = entries;
        vocabulary_.reset();
        if (!entries_.empty()) {
            vocabulary_ = std::make_unique<Vocabulary::Pass>(entries_, platform::SpellChecker::system());
        }
    }
    // After a reset there is no merger, so one is built even when the speaker turns are empty both
    // times.
    const bool speakersChanged = !merger_ || speakerTurns != speakerTurns_;
    if (speakersChanged) {
        speakerTurns_ = speakerTurns;
        merger_.emplace(speakerTurns_);
    }
    const std::size_t unchangedSegments = deduped_.update(segments);
    const std::vector<Segment>& kept = deduped_.kept();
    const std::size_t firstRaw = rollBackTo(speakersChanged ? 0 : unchangedSegments);
    for (std::size_t index = checkpoints_.size(); index < kept.size(); ++index) {
        merger_->add(kept[index], raw_);
        checkpoints_.push_back(Checkpoint{raw_.size(), raw_.empty() ? 0 : raw_.back().text.size(),
                                          raw_.empty() ? 0 : raw_.back().endMs, merger_->carriedSpeaker()});
    }

    // Finished texts are pure functions of the raw ones, so the turns before the first raw change keep
    // theirs; those after it are finished again and compared with what they were.
    const std::size_t from = entriesChanged ? 0 : std::min(firstRaw, turns_.size());
    std::vector<TranscriptTurn> previous(std::make_move_iterator(turns_.begin() + std::ptrdiff_t(from)),
                                         std::make_move_iterator(turns_.end()));
    turns_.resize(from);
    for (std::size_t index = from; index < raw_.size(); ++index) {
        TranscriptTurn turn = raw_[index];
        turn.text = TurnMerger::finishedText(turn.text, vocabulary_.get());
        turns_.push_back(std::move(turn));
    }
    // Narrows the answer from "finished again" to "really different". With 10 turns before, `from`
    // at 9 and an 11th turn added, an equal turn 9 gives 9 + 1 = 10 unchanged turns.
    const auto same =
        std::mismatch(previous.begin(), previous.end(), turns_.begin() + std::ptrdiff_t(from), turns_.end());
    return from + static_cast<std::size_t>(same.first - previous.begin());
}

} // namespace tamsel
