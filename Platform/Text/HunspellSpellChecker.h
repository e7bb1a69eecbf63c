#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Text/SpellChecker.h"
#include "Platform/Text/SpellingDictionary.h"

namespace platform {

// A spell checker for one language over a Hunspell dictionary (an .aff and a .dic
// file in UTF-8). Reading the dictionary takes a while, so it is read when first needed
// (a question, isAvailable() or prepare()), not when the checker is made, through the Hunspell module
// (HunspellModule), opened then. Hunspell is not safe to share between threads, so calls are serialized.
class HunspellSpellChecker final : public SpellChecker {
public:
    // `language` is the dictionary's language code ("en"); requests for any region of
    // it ("en_US", "en-GB") are served too. Missing dictionary files (or a module that cannot be
    // opened) leave a checker that knows no language: it reports no misspelling and suggests no
    // correction.
    HunspellSpellChecker(std::string language, const std::filesystem::path& affixFile,
                         const std::filesystem::path& dictionaryFile);
    ~HunspellSpellChecker() override;

    // English from the dictionary that hunspell-en-us installs.
    static std::unique_ptr<HunspellSpellChecker> english();
    // The one SpellChecker::system() returns, for those that need to know whether it is loaded.
    static const HunspellSpellChecker& shared();
    // The shared checker reads its dictionary on a thread of its own from its first use, unless the
    // program holds that read back first (the app, whose first window must not share the processor and
    // the memory map with it) and starts it later; a question asked meanwhile reads it on its own thread.
    static void holdBackSharedRead();
    static void startSharedRead();

    bool isAvailable() const;
    const std::filesystem::path& affixFile() const { return affixFile_; }
    const std::filesystem::path& dictionaryFile() const { return dictionaryFile_; }
    // Reads the dictionary now if it has not been read yet; a question asked meanwhile on
    // another thread waits for it.
    void prepare() const;
    // Whether the dictionary has been read (or found missing), without waiting for it.
    bool isLoaded() const { return ready_.load(std::memory_order_acquire); }

    std::optional<std::string_view> firstMisspelledWord(std::string_view text,
                                                        std::string_view language) const override;
    // Hunspell has no notion of automatic correction; a word it accepts is left alone,
    // and a word it rejects gets its best suggestion.
    std::optional<std::string> correction(std::string_view word, std::string_view language) const override;

private:
    bool serves(std::string_view language) const;

    std::string language_;
    std::filesystem::path affixFile_;
    std::filesystem::path dictionaryFile_;
    mutable std::once_flag loaded_;
    mutable std::atomic<bool> ready_ = false;
    mutable std::unique_ptr<SpellingDictionary> dictionary_;
    mutable std::mutex mutex_;
};

} // namespace platform
