/*
 * Picks a fixed user-facing sentence for the error's case and hands it to the base error at
 * construction, keeping the case for comparison and hashing.
 */
#include "Core/Store/ReadOnlyError.h"

namespace tamsel {

namespace {

const char* describe(ReadOnlyError::Case value) {
    switch (value) {
    case ReadOnlyError::noData:
        return "No Tamsel Voice data yet. Open Tamsel Voice first.";
    case ReadOnlyError::needsAppLaunch:
        return "Open Tamsel Voice once to finish updating, then try again.";
    case ReadOnlyError::olderThanData:
        break;
    }
    // Reached by olderThanData through its break, and by a value outside the enumeration, so every
    // path returns text.
    return "This tamsel is older than your Tamsel Voice data. Use the one installed with Tamsel Voice.";
}

} // namespace

ReadOnlyError::ReadOnlyError(Case value) : platform::Error(describe(value)), value_(value) {}

} // namespace tamsel
