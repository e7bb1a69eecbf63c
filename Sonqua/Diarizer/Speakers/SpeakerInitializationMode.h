#pragma once

namespace sonqua {

// What loading known speakers does with one whose id is already stored: `reset` empties the database
// first, `merge` folds the new speaker into the stored one, `overwrite` replaces it, `skip` keeps it.
enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

} // namespace sonqua
