#pragma once

namespace tamsel {

class Store;

// Repairs what an interrupted run left behind, once at launch, before the recorder and the
// transcriber exist: meetings still recording or processing get repaired WAV headers and saved frame
// counts the transcriber continues from (or a transcription error the user can retry from); older
// meetings without frame progress become ready or failed.
struct Recovery {
    // Handles every unfinished meeting in the store's order; never throws. Logs under
    // "com.tamselvoice", category "meeting".
    static void run(const Store& store);
};

} // namespace tamsel
