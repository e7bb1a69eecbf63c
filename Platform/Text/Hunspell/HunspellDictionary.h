#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Text/SpellingDictionary.h"

class Hunspell;

namespace platform {

// A dictionary read by Hunspell from an .aff and a .dic file, built into the Hunspell module
// (HunspellModule).
class HunspellDictionary final : public SpellingDictionary {
public:
    HunspellDictionary(const std::filesystem::path& affixFile, const std::filesystem::path& dictionaryFile);
    ~HunspellDictionary() override;

    static std::unique_ptr<SpellingDictionary> open(const std::filesystem::path& affixFile,
                                                    const std::filesystem::path& dictionaryFile);

    bool spell(const std::string& word) override;
    std::vector<std::string> suggest(const std::string& word) override;

private:
    std::unique_ptr<Hunspell> hunspell_;
};

} // namespace platform
