// The language filters of the greedy decoder: the script filter and the English blocklist.
#include <algorithm>
#include <cmath>

#include "Sonqua/ASR/Decoding/TdtDecoderV3.h"
#include "Sonqua/Shared/Recognition/PieceText.h"
#include "Sonqua/Shared/TokenLanguageFilter.h"

namespace sonqua {

namespace {

// Whether a piece, marks removed, is empty or in the script.
bool fitsScript(const std::string& piece, Script script) {
    // Boundary marks belong to no script, so they are removed before the test; a piece with
    // nothing else counts as fitting.
    const std::string text = PieceText::removingWordBoundaries(piece);
    return text.empty() || TokenLanguageFilter::matches(text, script);
}

} // namespace

const std::unordered_set<int>& TdtDecoderV3::englishBlocklistIds() {
    // One set built on first use; the reference stays valid until the program ends.
    static const std::unordered_set<int> ids{
        506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
        4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
        3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

TdtDecoderV3::Label TdtDecoderV3::tokenLanguageFilter(Label label,
                                                      const std::optional<std::vector<int>>& topKIds,
                                                      const std::optional<std::vector<float>>& topKLogits,
                                                      std::optional<Language> language,
                                                      const Vocabulary* vocabulary, int blankId) {
    // The blank has no script to check, and every other input here is optional, so a missing one
    // turns the filter off.
    if (label.tokenId == blankId || !language || !vocabulary || !topKIds || !topKLogits || topKIds->empty() ||
        vocabulary->empty()) {
        return label;
    }
    const auto piece = vocabulary->find(label.tokenId);
    // An id the vocabulary does not know cannot be judged and is kept.
    if (piece == vocabulary->end() || fitsScript(piece->second, language->script())) {
        return label;
    }
    // The replacement is limited to the top-K candidates. If none is in the script, the label
    // below is returned with its own score.
    if (auto candidate =
            TokenLanguageFilter::filterTopK(*topKIds, *topKLogits, *vocabulary, language->script())) {
        const float probability = candidate->probability;
        // The new token takes the candidate's probability, held within 0 to 1, with 0 for a
        // non-finite value.
        return {candidate->tokenId, std::isfinite(probability) ? std::clamp(probability, 0.0f, 1.0f) : 0.0f};
    }
    return label;
}

TdtDecoderV3::Label TdtDecoderV3::applyEnglishBlocklist(Label label,
                                                        const std::optional<std::vector<int>>& topKIds,
                                                        const std::optional<std::vector<float>>& topKLogits,
                                                        const Vocabulary* vocabulary, int blankId) {
    const auto& blocklist = englishBlocklistIds();
    // Labels outside the blocklist leave here, so the search below runs only for a token that is
    // to be replaced.
    if (!topKIds || !topKLogits || !vocabulary || label.tokenId == blankId ||
        !blocklist.contains(label.tokenId)) {
        return label;
    }
    const std::vector<float>& logits = *topKLogits;
    // With 5 ids and 8 logits only the first 5 entries can win, while all 8 count in the share
    // below.
    const std::size_t count = std::min(topKIds->size(), logits.size());
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = (*topKIds)[i];
        // A blank would remove the token, and another blocklisted id would defeat the replacement.
        if (id == blankId || blocklist.contains(id)) {
            continue;
        }
        const auto piece = vocabulary->find(id);
        // Candidates need a known piece whose text is Latin or empty.
        if (piece == vocabulary->end() || !fitsScript(piece->second, Script::latin)) {
            continue;
        }
        // Strictly greater, so ties keep the earlier entry.
        if (!best || logits[i] > logits[*best]) {
            best = i;
        }
    }
    // With no usable candidate the blocklisted label stays. Past this point the logit list has at
    // least one entry, so its maximum exists.
    if (!best) {
        return label;
    }
    // The share over the whole logit list, not only the entries that had ids.
    const float maximum = *std::max_element(logits.begin(), logits.end());
    // Softmax relative to the maximum, which keeps the exponentials at 1 or below. For logits 3,
    // 3, 1 with the second chosen, the sum is about 2.135 and the share about 0.468.
    float sum = 0;
    for (const float logit : logits) {
        sum += std::exp(logit - maximum);
    }
    const float probability = sum > 0 ? std::exp(logits[*best] - maximum) / sum : 0.0f;
    return {(*topKIds)[*best], probability};
}

} // namespace sonqua
