/*
 * Puts a Hunspell object behind the SpellingDictionary interface: it is built from an affix file
 * and a dictionary file, and checks and suggestions go straight to it.
 */
#include "Platform/Text/Hunspell/HunspellDictionary.h"

#include <hunspell/hunspell.hxx>

namespace platform {

HunspellDictionary::HunspellDictionary(const std::filesystem::path& affixFile,
                                       const std::filesystem::path& dictionaryFile)
    : hunspell_(std::make_unique<Hunspell>(affixFile.c_str(), dictionaryFile.c_str())) {}

// Placed after the Hunspell header because unique_ptr needs the complete type to delete it.
HunspellDictionary::~HunspellDictionary() = default;

std::unique_ptr<SpellingDictionary> HunspellDictionary::open(const std::filesystem::path& affixFile,
                                                             const std::filesystem::path& dictionaryFile) {
    return std::make_unique<HunspellDictionary>(affixFile, dictionaryFile);
}

bool HunspellDictionary::spell(const std::string& word) {
    return hunspell_->spell(word);
}

std::vector<std::string> HunspellDictionary::suggest(const std::string& word) {
    return hunspell_->suggest(word);
}

} // namespace platform
