#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Text/SpellChecker.h"

namespace platform {

// A spell checker that answers from a file of the answers another checker gave before, and asks that
// checker, fetched only then, about anything new. Building a dictionary checker costs far more than a
// short-lived program's few questions, and the same questions come back run after run.
//
// The file is tied to the dictionary files' identity (path, size, modification time): answers kept for
// another dictionary, or a file that is damaged, oversized or of another format, are never used, and
// the file is written afresh. It is read as untrusted input and replaced atomically, readable by the
// user alone. Without dictionary files there is nothing to tie the answers to, and every question goes
// to the checker. Safe to call from any thread.
class RememberedSpellChecker final : public SpellChecker {
public:
    using Source = std::function<const SpellChecker&()>;

    // The largest file that is read, and the most answers that are kept; questions beyond them are
    // still answered, just not remembered.
    static constexpr std::size_t maxFileBytes = 1 << 20;
    static constexpr std::size_t maxAnswers = 4096;

    RememberedSpellChecker(std::filesystem::path file,
                           const std::vector<std::filesystem::path>& dictionaryFiles, Source checker);

    // Whether the file held answers that could be used. The dictionary files and the file are first
    // looked at here or at the first question, so a program that never asks pays nothing.
    bool readRememberedAnswers() const;

    std::optional<std::string_view> firstMisspelledWord(std::string_view text,
                                                        std::string_view language) const override;
    std::optional<std::string> correction(std::string_view word, std::string_view language) const override;

    // Writes the file when the checker was asked anything new; a file that cannot be written is left
    // as it was (the answers are only a shortcut).
    void save() const;

private:
    enum class Question : char { misspelled = 'm', correction = 'c' };
    using Key = std::tuple<Question, std::string, std::string>;

    // Reads the file once, on first need.
    void readOnce() const;
    void read() const;
    bool remember(Key key, std::string answer) const;
    const SpellChecker& checker() const;

    std::filesystem::path file_;
    std::vector<std::filesystem::path> dictionaryFiles_;
    Source source_;
    mutable std::once_flag read_;
    // The dictionary files' identity, the file's first lines; empty without dictionary files.
    mutable std::string identity_;
    mutable bool readAnswers_ = false;
    mutable std::mutex mutex_;
    mutable const SpellChecker* checker_ = nullptr;
    // The answer to each question as kept in the file.
    mutable std::map<Key, std::string> answers_;
    mutable bool changed_ = false;
};

} // namespace platform
