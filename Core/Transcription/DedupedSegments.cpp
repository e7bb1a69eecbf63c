/*
 * Keeps a meeting's segments, ordered by start and rid of echoes, up to date while the list grows,
 * redoing only the tail that new segments can change. `update` tells new segments from known ones
 * by id, `firstChanged` finds the earliest entry they affect, and from there the user's segments
 * are run against the call audio again while those of the others channel pass whole. `entries_`
 * and `furthestReach_` run in parallel; `kept_` holds the results of the kept entries in the same
 * order. A segment's content must not change under its id, since only ids are compared.
 */
#include "Core/Transcription/DedupedSegments.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tamsel {

namespace {

// The lowest value, so that entries of the others channel never raise the running maximum of
// reaches.
constexpr std::int64_t noReach = std::numeric_limits<std::int64_t>::min();

// Where a segment's words and span lie: the times it can meet another segment's.
struct Extent {
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
};

// Words may start outside their segment's span, so both count. Word ends do not matter: echoes are
// matched by start.
Extent extentOf(const Segment& segment) {
    Extent extent{segment.startMs, segment.endMs};
    for (const Word& word : segment.words) {
        extent.firstMs = std::min(extent.firstMs, word.startMs);
        extent.lastMs = std::max(extent.lastMs, word.startMs);
    }
    return extent;
}

} // namespace

DedupedSegments::DedupedSegments(std::int64_t windowMs) : windowMs_(windowMs) {}

// Equal starts fall back to the place in the given list, so no two entries tie and the order is
// the same on each run.
bool DedupedSegments::before(const Entry& first, const Entry& second) {
    return first.segment.startMs != second.segment.startMs ? first.segment.startMs < second.segment.startMs
                                                           : first.position < second.position;
}

// A segment of 1,000 to 2,000 ms with its words inside and a window of 500 reaches from 500 to
// 2,500.
DedupedSegments::Entry DedupedSegments::entryFor(const Segment& segment, std::size_t position) const {
    Entry entry{segment, position, noReach, noReach, false};
    if (segment.channel == Segment::Channel::you) {
        const Extent extent = extentOf(segment);
        // Its words meet call words within the window either side; its span meets the call's spans.
        entry.reachStartMs = std::min(segment.startMs, extent.firstMs - windowMs_);
        entry.reachEndMs = std::max(segment.endMs, extent.lastMs + windowMs_);
    }
    return entry;
}

// Call audio can be added but not taken out, so any change other than an addition starts over from
// here.
void DedupedSegments::reset() {
    ids_.clear();
    known_.clear();
    entries_.clear();
    furthestReach_.clear();
    callAudio_ = CallAudio();
    kept_.clear();
}

// Expects `added` sorted and not empty, and `entries_` still without it. Starts at the place of
// the first new entry; each new call segment can then only move the result forward to an earlier
// segment of the user that it may echo.
std::size_t DedupedSegments::firstChanged(const std::vector<Entry>& added) const {
    auto from = static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), added.front(), before) - entries_.begin());
    for (const Entry& entry : added) {
        if (entry.segment.channel != Segment::Channel::others) {
            continue;
        }
        const Extent extent = extentOf(entry.segment);
        // The user's segments before the first whose reach can end inside this one are out of its reach.
        auto index = static_cast<std::size_t>(
            std::partition_point(furthestReach_.begin(), furthestReach_.begin() + std::ptrdiff_t(from),
                                 [&](std::int64_t reach) { return reach < extent.firstMs; }) -
            furthestReach_.begin());
        // The running maximum only says where such a segment can first occur, so each entry from
        // there is tested itself.
        for (; index < from; ++index) {
            const Entry& mine = entries_[index];
            if (mine.segment.channel == Segment::Channel::you && mine.reachStartMs <= extent.lastMs &&
                mine.reachEndMs >= extent.firstMs) {
                from = index;
                break;
            }
        }
    }
    return from;
}

// Returns how many segments at the front of `kept_` are as they were, so a caller need only take
// in those after them.
std::size_t DedupedSegments::update(const std::vector<Segment>& segments) {
    // A growing meeting's list starts with the one given last, as a rule: only the rest is looked into.
    std::size_t common = 0;
    const std::size_t shared = std::min(ids_.size(), segments.size());
    while (common < shared && segments[common].id == ids_[common]) {
        ++common;
    }
    std::vector<std::size_t> addedAt;
    bool afresh = false;
    if (common == ids_.size()) {
        for (std::size_t index = common; index < segments.size(); ++index) {
            addedAt.push_back(index);
        }
    } else {
        // The segments known before keep their order; any other segment is new.
        std::vector<std::size_t> movedTo(ids_.size());
        for (std::size_t index = 0; index < common; ++index) {
            movedTo[index] = index;
        }
        std::size_t matched = common;
        // With A, B, C known, the list A, X, B, C adds X and moves B and C on by one. In A, C, B
        // the known C comes before its turn, which forces a fresh start.
        for (std::size_t index = common; index < segments.size() && !afresh; ++index) {
            if (matched < ids_.size() && segments[index].id == ids_[matched]) {
                movedTo[matched++] = index;
            } else if (known_.contains(segments[index].id)) {
                afresh = true;
            } else {
                addedAt.push_back(index);
            }
        }
        // Known segments left unmatched are missing from the new list.
        afresh = afresh || matched != ids_.size();
        if (!afresh) {
            // Positions only break ties, and the known segments keep their order among themselves,
            // so `entries_` stays sorted.
            for (Entry& entry : entries_) {
                entry.position = movedTo[entry.position];
            }
        }
    }
    for (std::size_t index : addedAt) {
        // An id that occurs twice among the new segments fails to insert and forces a fresh start
        // as well.
        afresh = !known_.insert(segments[index].id).second || afresh;
    }
    if (afresh) {
        reset();
        common = 0;
        addedAt.resize(segments.size());
        for (std::size_t index = 0; index < segments.size(); ++index) {
            addedAt[index] = index;
            known_.insert(segments[index].id);
        }
    }
    ids_.resize(segments.size());
    for (std::size_t index = common; index < segments.size(); ++index) {
        ids_[index] = segments[index].id;
    }
    if (addedAt.empty()) {
        return kept_.size();
    }

    std::vector<Entry> added;
    added.reserve(addedAt.size());
    for (std::size_t index : addedAt) {
        added.push_back(entryFor(segments[index], index));
    }
    std::sort(added.begin(), added.end(), before);
    // Must run before the merge, as it reads the old entries and their reaches.
    const std::size_t from = firstChanged(added);
    // Dropped entries have no place in `kept_`, so its cut has to be counted: for entries kept,
    // dropped, kept, kept and `from` = 2, two go and one stays.
    std::size_t keptAfter = 0;
    for (std::size_t index = from; index < entries_.size(); ++index) {
        keptAfter += entries_[index].kept ? 1 : 0;
    }
    kept_.resize(kept_.size() - keptAfter);
    const std::size_t unchanged = kept_.size();

    const auto known = static_cast<std::ptrdiff_t>(entries_.size());
    // All new call audio goes in before any segment of the user is judged, since a call segment
    // can sort after the one that echoes it.
    for (Entry& entry : added) {
        callAudio_.add(entry.segment);
        entries_.push_back(std::move(entry));
    }
    // No new entry sorts before `from`, so the merge can begin there.
    std::inplace_merge(entries_.begin() + std::ptrdiff_t(from), entries_.begin() + known, entries_.end(),
                       before);
    furthestReach_.resize(entries_.size());
    for (std::size_t index = from; index < entries_.size(); ++index) {
        Entry& entry = entries_[index];
        furthestReach_[index] = std::max(index == 0 ? noReach : furthestReach_[index - 1], entry.reachEndMs);
        if (entry.segment.channel == Segment::Channel::others) {
            entry.kept = true;
            kept_.push_back(entry.segment);
        } else if (std::optional<Segment> heard = callAudio_.withoutEchoes(entry.segment, windowMs_)) {
            entry.kept = true;
            kept_.push_back(std::move(*heard));
        } else {
            // The entry stays, with its segment uncut, so a later update can judge it again in
            // full.
            entry.kept = false;
        }
    }
    return unchanged;
}

} // namespace tamsel
