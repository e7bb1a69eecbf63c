#pragma once

#include <filesystem>

namespace tamsel {

class Store;

// Repairs what an interrupted run left behind, once at launch, before the recorder and the
// transcriber exist: meetings still recording or processing get repaired WAV headers and saved frame
// counts the transcriber continues from (or a transcription error the user can retry from); older
// meetings without frame progress become ready or failed.
struct Recovery {
    // Handles every unfinished meeting in the store's order; never throws. Logs under
    // "com.tamselvoice", category "meeting". Audio files that do not lie inside `dataFolder` (links
    // resolved) are never written: such a meeting with frame progress takes a transcription error.
    static void run(const Store& store, const std::filesystem::path& dataFolder);
};

} // namespace tamsel
