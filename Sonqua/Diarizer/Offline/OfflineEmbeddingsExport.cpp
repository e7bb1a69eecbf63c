/*
 * Turns timed embeddings and their cluster assignments into JSON text and writes that text to a
 * file. Writing first encodes the whole array in memory and then hands the finished string to the
 * platform's atomic file write, so an encoding failure leaves the file at the path untouched. The
 * two input vectors are matched by position, so the caller must pass them in the same order. No
 * state is kept between calls.
 */
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingsExport.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua {

std::string OfflineEmbeddingsExport::encode(const std::vector<TimedEmbedding>& embeddings,
                                            const std::vector<int>& assignments) {
    // The ordered JSON type keeps keys in insertion order, whereas the library's default type
    // would sort them by name.
    nlohmann::ordered_json payloads = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const TimedEmbedding& embedding = embeddings[i];
        nlohmann::ordered_json raw = nlohmann::ordered_json::array();
        // Widening 0.1f straight to double would print 0.10000000149011612, which bloats the
        // output without adding precision.
        for (const float value : embedding.embedding256) {
            // The shortest decimal that reads back as the same float; the JSON writer turns non-finite
            // values into null.
            raw.push_back(std::isfinite(value) ? shortestDouble(value) : static_cast<double>(value));
        }
        nlohmann::ordered_json payload;
        payload["chunkIndex"] = embedding.chunkIndex;
        payload["speakerIndex"] = embedding.speakerIndex;
        payload["startFrame"] = embedding.startFrame;
        payload["endFrame"] = embedding.endFrame;
        payload["startTime"] = embedding.startTime;
        payload["endTime"] = embedding.endTime;
        payload["embedding256"] = std::move(raw);
        payload["rho128"] = embedding.rho128;
        // With three embeddings and two assignments the third gets -1; assignments beyond the last
        // embedding are ignored.
        payload["cluster"] = i < assignments.size() ? assignments[i] : -1;
        payloads.push_back(std::move(payload));
    }
    return payloads.dump();
}

void OfflineEmbeddingsExport::write(const std::vector<TimedEmbedding>& embeddings,
                                    const std::vector<int>& assignments, const std::string& path,
                                    const AppLogger& logger) {
    // Mode 0600 gives read and write access to the owner alone. A throw here also skips the log
    // line below.
    platform::writeFileAtomically(path, encode(embeddings, assignments), 0600);
    logger.info("Exported " + std::to_string(embeddings.size()) + " embeddings to " + path);
}

} // namespace sonqua
