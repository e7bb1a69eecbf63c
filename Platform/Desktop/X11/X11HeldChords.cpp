/*
 * Keeps one list for the whole process behind a mutex. The list counts: a chord added twice is
 * contained until it has been removed twice.
 */
#include "Platform/Desktop/X11/X11HeldChords.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::X11HeldChords {
namespace {

std::mutex heldChordsMutex;

std::vector<X11Chord>& heldChords() {
    // Made on first use; the callers lock the mutex before they take the reference.
    static std::vector<X11Chord> chords;
    return chords;
}

} // namespace

void add(X11Chord chord) {
    std::lock_guard lock(heldChordsMutex);
    heldChords().push_back(chord);
}

void remove(X11Chord chord) {
    std::lock_guard lock(heldChordsMutex);
    auto& chords = heldChords();
    // Erases a single entry, and does nothing for a chord that is not listed.
    if (const auto found = std::find(chords.begin(), chords.end(), chord); found != chords.end()) {
        chords.erase(found);
    }
}

bool contains(X11Chord chord) {
    std::lock_guard lock(heldChordsMutex);
    const auto& chords = heldChords();
    return std::find(chords.begin(), chords.end(), chord) != chords.end();
}

} // namespace platform::X11HeldChords
