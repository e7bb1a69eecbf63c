/*
 * Gives each thread its own character and word break iterators, built on that thread's first call
 * for the kind and reused until the thread ends.
 */
#include "Platform/Text/Internal/BreakIterators.h"

#include <memory>

#include <unicode/locid.h>

#include "Platform/Text/Internal/IcuString.h"

namespace platform::icu_support {

namespace {

using Factory = icu::BreakIterator* (*)(const icu::Locale&, UErrorCode&);

std::unique_ptr<icu::BreakIterator> makeIterator(Factory factory) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(factory(icu::Locale::getRoot(), status));
    // The iterator is already owned here, so a throw frees whatever the factory returned; it also
    // leaves the caller's thread_local uninitialised, and that thread's next call tries again.
    throwIfFailed(status, "break iterator creation");
    return iterator;
}

} // namespace

icu::BreakIterator& threadCharacterBreakIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator =
        makeIterator(&icu::BreakIterator::createCharacterInstance);
    return *iterator;
}

icu::BreakIterator& threadWordBreakIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator =
        makeIterator(&icu::BreakIterator::createWordInstance);
    return *iterator;
}

} // namespace platform::icu_support
