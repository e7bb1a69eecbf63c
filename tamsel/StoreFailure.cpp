/*
 * Turns a caught exception into text for the user: two error types speak through their own what(),
 * any other gets a prefix saying that reading failed.
 */
#include "tamsel/StoreFailure.h"

#include "Core/Store/Store.h"
#include "tamsel/LibraryError.h"

namespace tamsel::cli {

std::string StoreFailure::readingFailed(const std::exception& error) {
    return std::string("Reading your Tamsel Voice data failed: ") + error.what();
}

std::string StoreFailure::toolText(const std::exception& error) {
    if (dynamic_cast<const LibraryError*>(&error) || dynamic_cast<const ReadOnlyError*>(&error)) {
        return error.what();
    }
    return readingFailed(error);
}

} // namespace tamsel::cli
