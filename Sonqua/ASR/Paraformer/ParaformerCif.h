#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// Continuous integrate-and-fire: walks the encoder frames accumulating their weights (alphas) and
// weighted vectors, and fires one token embedding each time the weight reaches 1; the part of a
// frame's weight beyond that starts the next token. A fixed tail weight after the last frame lets a
// nearly complete final token fire.
struct ParaformerCif {
    ParaformerCif() = delete;

    struct Result {
        std::vector<std::vector<float>> embeds;
        // For each embedding the frame it fired at; the frame count for the tail.
        std::vector<std::size_t> fireFrames;
    };

    // `rows` all as wide as the first (512 wide when there is none); at least one alpha per row, those
    // beyond are ignored. Throws std::invalid_argument for fewer alphas or a row of another width.
    static Result integrateAndFireWithFireFrames(const std::vector<std::vector<float>>& rows,
                                                 const std::vector<float>& alphas);
};

} // namespace sonqua
