/*
 * Prepares a vocabulary for CTC keyword matching by loading the models, then the vocabulary file,
 * then the tokenizer, and re-encoding each term's text.
 */
#include <memory>

#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

namespace sonqua {

std::pair<CustomVocabularyContext, CtcModels>
CustomVocabularyContext::loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant,
                                           const DownloadContext& context) {
    CtcModels models = CtcModels::downloadAndLoad(std::nullopt, ctcVariant, context);
    const CustomVocabularyContext vocabulary = loadVocabularyFile(path);
    const std::shared_ptr<CtcTokenizer> tokenizer =
        CtcTokenizer::load(CtcModels::defaultCacheDirectory(ctcVariant));
    // Thresholds are copied from the file's vocabulary, while terms are added one by one so that
    // those without ids can be left out.
    CustomVocabularyContext tokenized({}, vocabulary.alpha, vocabulary.minCtcScore, vocabulary.minSimilarity,
                                      vocabulary.minCombinedConfidence, vocabulary.minTermLength);
    for (const CustomVocabularyTerm& term : vocabulary.terms) {
        std::vector<int> ids = tokenizer->encode(term.text());
        if (ids.empty()) {
            continue;
        }
        // The absent fourth argument drops the decoder ids; the new CTC ids take the fifth place.
        // Both are integer lists, so swapping them would still compile.
        tokenized.terms.emplace_back(term.text(), term.weight(), term.aliases(), std::nullopt, std::move(ids),
                                     term.minSimilarity());
    }
    return {std::move(tokenized), std::move(models)};
}

} // namespace sonqua
