/*
 * Builds rescorers and derives variants of them. Creation loads a tokenizer and hands the parts to
 * the constructor; the with... methods leave their object as it is and return a changed copy, so
 * calls can be chained.
 */
#include <utility>

#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

VocabularyRescorer::VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                       std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config)
    : logger_("VocabularyRescorer"), spotter_(std::move(spotter)), vocabulary_(std::move(vocabulary)),
      ctcTokenizer_(std::move(ctcTokenizer)), config_(config) {}

VocabularyRescorer VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                              Config config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    // An exception from load leaves here before a rescorer exists.
    std::shared_ptr<const CtcTokenizer> tokenizer =
        ctcModelDirectory ? CtcTokenizer::load(*ctcModelDirectory) : CtcTokenizer::load();
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), std::move(tokenizer), config);
}

VocabularyRescorer VocabularyRescorer::withDebugMode(bool on) const {
    VocabularyRescorer copy = *this;
    copy.debugMode_ = on;
    return copy;
}

VocabularyRescorer VocabularyRescorer::withBKTree(bool on) const {
    VocabularyRescorer copy = *this;
    copy.useBKTree_ = on;
    // The tree is built from the terms at hand and dropped when switched off, so the flag and the
    // tree change together.
    copy.bkTree_ = on ? std::optional<BKTree>(BKTree(vocabulary_.terms)) : std::nullopt;
    return copy;
}

} // namespace sonqua
