#pragma once

// Private to Platform/Text. Creating an ICU break iterator loads and compiles its
// rules, which costs far more than one use; each thread keeps one of each kind.
// Callers must not hold the reference across a call that could use it again.

#include <unicode/brkiter.h>

namespace platform::icu_support {

icu::BreakIterator& threadCharacterBreakIterator();
icu::BreakIterator& threadWordBreakIterator();

} // namespace platform::icu_support
