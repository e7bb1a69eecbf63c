/*
 * Groups the score rows by chunk index and solves one maximum-score matching per chunk. Two rows
 * of one chunk therefore never end in the same cluster, while rows of different chunks may share
 * one.
 */
#include "Sonqua/Diarizer/Offline/ConstrainedClusterAssignment.h"

#include <map>
#include <stdexcept>

#include "Sonqua/Diarizer/Speakers/HungarianAssignment.h"

namespace sonqua {

std::vector<int> ConstrainedClusterAssignment::assign(const std::vector<std::vector<double>>& scores,
                                                      const std::vector<std::int64_t>& chunkIndices) {
    if (scores.size() != chunkIndices.size()) {
        throw std::invalid_argument("assign needs one chunk index per score row");
    }
    std::map<std::int64_t, std::vector<std::size_t>> rowsOfChunk;
    for (std::size_t row = 0; row < scores.size(); ++row) {
        rowsOfChunk[chunkIndices[row]].push_back(row);
    }
    // Rows the matching leaves out report a negative column and keep this filler.
    std::vector<int> result(scores.size(), unassigned);
    for (const auto& [chunk, rows] : rowsOfChunk) {
        std::vector<std::vector<double>> chunkScores;
        chunkScores.reserve(rows.size());
        for (const std::size_t row : rows) {
            chunkScores.push_back(scores[row]);
        }
        const std::vector<int> columns = HungarianAssignment::maxScoreAssignment(chunkScores);
        // Columns come back in the order of `rows`: with chunk indices 5, 7, 5, chunk 5 holds rows
        // 0 and 2, so columns[1] belongs to row 2.
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (columns[index] >= 0) {
                result[rows[index]] = columns[index];
            }
        }
    }
    return result;
}

} // namespace sonqua
