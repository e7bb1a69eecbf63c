#include "Platform/Text/HunspellSpellChecker.h"

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/HunspellModule.h"

namespace platform {

namespace {

// The language part of a code: "en" of "en_US" or "en-GB".
std::string_view primaryLanguage(std::string_view code) {
    return code.substr(0, code.find_first_of("_-"));
}

// Words are runs of characters that are letters, marks, numbers or apostrophes; an
// apostrophe only counts inside a word, so quotes around a word are no part of it.
bool isWordCharacter(std::string_view character) {
    std::vector<char32_t> scalars = codePoints(character);
    return !scalars.empty() && (isAlphanumeric(scalars.front()) || isApostrophe(scalars.front()));
}

bool isApostropheCharacter(std::string_view character) {
    std::vector<char32_t> scalars = codePoints(character);
    return scalars.size() == 1 && isApostrophe(scalars.front());
}

template <typename Visit> void forEachWord(std::string_view text, Visit visit) {
    std::size_t offset = 0;
    std::size_t wordBegin = std::string_view::npos;
    std::size_t wordEnd = 0;
    auto finishWord = [&]() {
        if (wordBegin != std::string_view::npos && wordEnd > wordBegin) {
            if (!visit(text.substr(wordBegin, wordEnd - wordBegin))) {
                return false;
            }
        }
        wordBegin = std::string_view::npos;
        return true;
    };
    for (const std::string& character : graphemes(text)) {
        bool apostrophe = isApostropheCharacter(character);
        if (isWordCharacter(character) && !(apostrophe && wordBegin == std::string_view::npos)) {
            if (wordBegin == std::string_view::npos) {
                wordBegin = offset;
            }
            if (!apostrophe) {
                wordEnd = offset + character.size();
            }
        } else if (!finishWord()) {
            return;
        }
        offset += character.size();
    }
    finishWord();
}

} // namespace

HunspellSpellChecker::HunspellSpellChecker(std::string language, const std::filesystem::path& affixFile,
                                           const std::filesystem::path& dictionaryFile)
    : language_(std::move(language)), affixFile_(affixFile), dictionaryFile_(dictionaryFile) {}

HunspellSpellChecker::~HunspellSpellChecker() = default;

void HunspellSpellChecker::prepare() const {
    std::call_once(loaded_, [this] {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(affixFile_, ignored) &&
            std::filesystem::is_regular_file(dictionaryFile_, ignored)) {
            dictionary_ = HunspellModule::shared().open(affixFile_, dictionaryFile_);
        }
        ready_.store(true, std::memory_order_release);
    });
}

bool HunspellSpellChecker::isAvailable() const {
    prepare();
    return dictionary_ != nullptr;
}

std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::english() {
    const std::filesystem::path folder = "/usr/share/hunspell";
    return std::make_unique<HunspellSpellChecker>("en", folder / "en_US.aff", folder / "en_US.dic");
}

namespace {

std::atomic<bool> sharedReadHeldBack{false};

// The dictionary is read on a thread of its own, so that whoever reaches for the checker first (the app's
// start, a page on the main thread) never waits for it; a question asked before it is done waits. This
// thread is joined at exit.
void startReading(const HunspellSpellChecker& checker) {
    static std::once_flag started;
    static std::jthread reader;
    std::call_once(started, [&checker] { reader = std::jthread([&checker] { checker.prepare(); }); });
}

} // namespace

const HunspellSpellChecker& HunspellSpellChecker::shared() {
    // Never destroyed: freeing the dictionary's tens of thousands of entries would only hold up the
    // process's exit.
    static const HunspellSpellChecker* const checker = english().release();
    if (!sharedReadHeldBack.load(std::memory_order_acquire)) {
        startReading(*checker);
    }
    return *checker;
}

void HunspellSpellChecker::holdBackSharedRead() {
    sharedReadHeldBack.store(true, std::memory_order_release);
}

void HunspellSpellChecker::startSharedRead() {
    sharedReadHeldBack.store(false, std::memory_order_release);
    startReading(shared());
}

const SpellChecker& SpellChecker::system() {
    return HunspellSpellChecker::shared();
}

bool HunspellSpellChecker::serves(std::string_view language) const {
    return isAvailable() && primaryLanguage(language) == primaryLanguage(language_);
}

std::optional<std::string_view> HunspellSpellChecker::firstMisspelledWord(std::string_view text,
                                                                          std::string_view language) const {
    if (!serves(language)) {
        return std::nullopt;
    }
    std::optional<std::string_view> misspelled;
    std::lock_guard lock(mutex_);
    forEachWord(text, [&](std::string_view word) {
        if (!dictionary_->spell(std::string(word))) {
            misspelled = word;
            return false;
        }
        return true;
    });
    return misspelled;
}

std::optional<std::string> HunspellSpellChecker::correction(std::string_view word,
                                                            std::string_view language) const {
    if (!serves(language) || word.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    std::string text(word);
    if (dictionary_->spell(text)) {
        return std::nullopt;
    }
    std::vector<std::string> suggestions = dictionary_->suggest(text);
    if (suggestions.empty()) {
        return std::nullopt;
    }
    return suggestions.front();
}

} // namespace platform
