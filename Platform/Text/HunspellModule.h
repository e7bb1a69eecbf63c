#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Text/SpellingDictionary.h"

namespace platform {

// Hunspell (Text/Hunspell/) in a module of its own, opened when the first dictionary is read, from any
// thread: the app reads its dictionary only once its first window is up, so it need not map and bind the
// library at start. The module is never closed. When it cannot be opened, no dictionary can be read, as
// with missing dictionary files, and the reason is logged once.
class HunspellModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit HunspellModule(std::string moduleFile = moduleFileName);
    HunspellModule(const HunspellModule&) = delete;
    HunspellModule& operator=(const HunspellModule&) = delete;

    // The dictionary read from these files (which must exist); nullptr when the module cannot be opened.
    std::unique_ptr<SpellingDictionary> open(const std::filesystem::path& affixFile,
                                             const std::filesystem::path& dictionaryFile);

    // The process's one, behind HunspellSpellChecker.
    static HunspellModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_hunspell.so";

    // What the entry point fills in.
    struct BackEnd {
        std::unique_ptr<SpellingDictionary> (*open)(const std::filesystem::path& affixFile,
                                                    const std::filesystem::path& dictionaryFile) = nullptr;
    };
    // The C function the module exports: false when it cannot make the back end.
    using EntryPoint = bool (*)(BackEnd* backEnd);
    static constexpr const char* entryPointName = "tamsel_hunspell_back_end";

private:
    const BackEnd& opened();

    const std::string moduleFile_;
    std::once_flag opened_;
    BackEnd backEnd_;
};

} // namespace platform
