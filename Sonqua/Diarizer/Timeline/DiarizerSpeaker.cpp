/*
 * Keeps one speaker slot's name, number and two segment lists behind a single mutex. Segments are
 * appended to the back of either list, finalize() carries the tentative ones over to the finalized
 * list, and the pops take from the back again. The public operations lock once and then work on
 * the members or through helpers that take no lock, because the mutex is not recursive and must
 * not be locked twice by one thread.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerSpeaker.h"

namespace sonqua {

namespace {

// Plain sum of the segments' durations: stretches that overlap within the list count twice.
float speakerListDuration(const std::vector<DiarizerSegment>& segments) {
    float total = 0;
    for (const auto& segment : segments) {
        total += segment.duration();
    }
    return total;
}

// Summed as integers, so long lists gather no rounding error, unlike the sum in seconds.
std::int64_t speakerListFrames(const std::vector<DiarizerSegment>& segments) {
    std::int64_t total = 0;
    for (const auto& segment : segments) {
        total += segment.length();
    }
    return total;
}

std::optional<DiarizerSegment> popBack(std::vector<DiarizerSegment>& segments) {
    if (segments.empty()) {
        return std::nullopt;
    }
    // Copied out first, since pop_back destroys the element.
    DiarizerSegment last = segments.back();
    segments.pop_back();
    return last;
}

} // namespace

DiarizerSpeaker::DiarizerSpeaker(std::int64_t index, std::optional<std::string> name, platform::UUID id)
    : id_(id), name_(std::move(name)), index_(index) {}

// The lists are copied, so the same snapshot can build or restore further records.
DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(platform::UUID::random()), name_(snapshot.name), index_(snapshot.index),
      finalized_(snapshot.finalizedSegments), tentative_(snapshot.tentativeSegments) {}

std::optional<std::string> DiarizerSpeaker::name() const {
    std::lock_guard guard(mutex_);
    return name_;
}

std::int64_t DiarizerSpeaker::index() const {
    std::lock_guard guard(mutex_);
    return index_;
}

// Returns a copy because a reference would be read after the lock is released.
std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const {
    std::lock_guard guard(mutex_);
    return finalized_;
}

std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const {
    std::lock_guard guard(mutex_);
    return tentative_;
}

// Stored as given: neither the order nor the segments' isFinalized flags are checked.
void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(mutex_);
    finalized_ = std::move(segments);
}

void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(mutex_);
    tentative_ = std::move(segments);
}

std::string DiarizerSpeaker::description() const {
    std::lock_guard guard(mutex_);
    // Reads the members directly, since name() and index() would lock the mutex again. A name that
    // is set but empty is returned as it is.
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}

bool DiarizerSpeaker::hasSegments() const {
    std::lock_guard guard(mutex_);
    return !finalized_.empty() || !tentative_.empty();
}

std::size_t DiarizerSpeaker::segmentCount() const {
    std::lock_guard guard(mutex_);
    // Both sizes are read under one lock, so a finalize() on another thread cannot make a segment
    // count twice or not at all.
    return finalized_.size() + tentative_.size();
}

std::size_t DiarizerSpeaker::finalizedSegmentCount() const {
    std::lock_guard guard(mutex_);
    return finalized_.size();
}

std::size_t DiarizerSpeaker::tentativeSegmentCount() const {
    std::lock_guard guard(mutex_);
    return tentative_.size();
}

std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    std::lock_guard guard(mutex_);
    // Tentative segments follow the finalized ones in time, so the newest one is there whenever
    // that list has entries.
    if (!tentative_.empty()) {
        return tentative_.back();
    }
    if (!finalized_.empty()) {
        return finalized_.back();
    }
    return std::nullopt;
}

float DiarizerSpeaker::speechDuration() const {
    std::lock_guard guard(mutex_);
    return speakerListDuration(finalized_) + speakerListDuration(tentative_);
}

float DiarizerSpeaker::finalizedSpeechDuration() const {
    std::lock_guard guard(mutex_);
    return speakerListDuration(finalized_);
}

float DiarizerSpeaker::tentativeSpeechDuration() const {
    std::lock_guard guard(mutex_);
    return speakerListDuration(tentative_);
}

std::int64_t DiarizerSpeaker::numSpeechFrames() const {
    std::lock_guard guard(mutex_);
    return speakerListFrames(finalized_) + speakerListFrames(tentative_);
}

std::int64_t DiarizerSpeaker::numFinalizedSpeechFrames() const {
    std::lock_guard guard(mutex_);
    return speakerListFrames(finalized_);
}

std::int64_t DiarizerSpeaker::numTentativeSpeechFrames() const {
    std::lock_guard guard(mutex_);
    return speakerListFrames(tentative_);
}

void DiarizerSpeaker::rename(std::optional<std::string> name) {
    std::lock_guard guard(mutex_);
    name_ = std::move(name);
}

// Changes only the record's number; segments already stored keep their own speakerIndex.
void DiarizerSpeaker::reassign(std::int64_t slot) {
    std::lock_guard guard(mutex_);
    index_ = slot;
}

void DiarizerSpeaker::finalize() {
    std::lock_guard guard(mutex_);
    // Appending at the end keeps time order. The clear that follows is needed too, or the moved
    // segments would sit in both lists and be counted twice.
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}

void DiarizerSpeaker::reset() {
    std::lock_guard guard(mutex_);
    finalized_.clear();
    tentative_.clear();
}

DiarizerSpeaker::Snapshot DiarizerSpeaker::takeSnapshot() const {
    std::lock_guard guard(mutex_);
    // All four values are copied under one lock, so they belong to the same moment.
    return {name_, index_, finalized_, tentative_};
}

// The record keeps its identifier, so holders of the shared object go on seeing the same speaker
// with its earlier contents.
void DiarizerSpeaker::rollback(const Snapshot& snapshot, bool keepingName) {
    std::lock_guard guard(mutex_);
    index_ = snapshot.index;
    finalized_ = snapshot.finalizedSegments;
    tentative_ = snapshot.tentativeSegments;
    if (!keepingName) {
        name_ = snapshot.name;
    }
}

void DiarizerSpeaker::clearTentative(bool keepingCapacity) {
    std::lock_guard guard(mutex_);
    if (keepingCapacity) {
        tentative_.clear();
    } else {
        // clear() leaves the allocated storage in place; swapping with an empty temporary hands
        // that storage over to be freed at the end of the statement.
        std::vector<DiarizerSegment>().swap(tentative_);
    }
}

// Nothing is sorted here: callers must append in time order, because lastSegment() and the pops
// take the back entry as the newest.
void DiarizerSpeaker::appendTentative(const DiarizerSegment& segment) {
    std::lock_guard guard(mutex_);
    tentative_.push_back(segment);
}

void DiarizerSpeaker::appendFinalized(const DiarizerSegment& segment) {
    std::lock_guard guard(mutex_);
    finalized_.push_back(segment);
}

void DiarizerSpeaker::append(const DiarizerSegment& segment) {
    std::lock_guard guard(mutex_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(segment);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    std::lock_guard guard(mutex_);
    return popBack(tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    std::lock_guard guard(mutex_);
    return popBack(finalized_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool fromFinalized) {
    std::lock_guard guard(mutex_);
    return popBack(fromFinalized ? finalized_ : tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast() {
    std::lock_guard guard(mutex_);
    std::vector<DiarizerSegment>* list = lastListLocked();
    // A null list means both are empty, which gives an empty result.
    return list ? popBack(*list) : std::nullopt;
}

std::optional<DiarizerSegment>
DiarizerSpeaker::popLastIf(const std::function<bool(const DiarizerSegment&)>& accepts) {
    std::lock_guard guard(mutex_);
    std::vector<DiarizerSegment>* list = lastListLocked();
    // The null test must come first, as back() needs an entry. The predicate sees the stored
    // segment itself, before removal, so its reference must not be kept after the call.
    if (list == nullptr || !accepts(list->back())) {
        return std::nullopt;
    }
    return popBack(*list);
}

// The caller must hold mutex_ and use the pointer only while holding it. A list returned here has
// at least one entry, which is why popLastIf() can call back() without checking the size.
std::vector<DiarizerSegment>* DiarizerSpeaker::lastListLocked() {
    if (!tentative_.empty()) {
        return &tentative_;
    }
    return finalized_.empty() ? nullptr : &finalized_;
}

} // namespace sonqua
