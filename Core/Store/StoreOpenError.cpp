/*
 * Turns the reason a store cannot be opened into a sentence for the user and hands it to the base
 * error, while the reason and the path stay readable beside it.
 */
#include "Core/Store/StoreOpenError.h"

#include <utility>

namespace tamsel {

namespace {

const char* describe(StoreOpenError::Case value) {
    switch (value) {
    case StoreOpenError::readOnly:
        return "Tamsel Voice can't write to its data folder.";
    case StoreOpenError::damaged:
        return "The Tamsel Voice data file is damaged or is not a Tamsel Voice data file.";
    // Leaves the switch for the return below, so a string comes back on every path.
    case StoreOpenError::newerThanApp:
        break;
    }
    return "This Tamsel Voice is older than your Tamsel Voice data. Use a newer Tamsel Voice.";
}

} // namespace

StoreOpenError::StoreOpenError(Case value, std::filesystem::path file)
    : platform::Error(describe(value)), value_(value), file_(std::move(file)) {}

} // namespace tamsel
