/*
 * Answers spelling questions from a map loaded from a text file and falls back on another checker
 * for the rest. The first question runs readOnce, which works out the dictionaries' identity and
 * loads the file only when it begins with that identity. Each question then looks up its key under
 * the mutex; a miss asks the source's checker and stores the reply through remember, and save
 * writes identity and map back. Answers are kept as strings: "-" for none, "offset length" for a
 * misspelled word, and "=" before a corrected one.
 */
#include "Platform/Text/RememberedSpellChecker.h"

#include <charconv>
#include <sys/stat.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

constexpr std::string_view formatLine = "tamsel remembered spellings 1\n";
constexpr std::string_view noAnswer = "-";

// The file is UTF-8 text whose fields are separated by tabs and answers by line ends, so text holding
// either, or stray bytes, is never kept.
bool fitsInField(std::string_view text) {
    // The length is given because the set holds a NUL, at which a view made from the bare literal
    // would stop.
    return text.find_first_of(std::string_view("\t\n\0", 3)) == std::string_view::npos && isValidUtf8(text);
}

// "dictionary <path> <size> <modified>" for each file; empty when one is missing or unnamable.
std::string identityOf(const std::vector<std::filesystem::path>& files) {
    // No files and an unusable file both give an empty identity, which turns off reading and
    // remembering alike.
    if (files.empty()) {
        return {};
    }
    std::string identity(formatLine);
    for (const std::filesystem::path& file : files) {
        struct stat status {};
        if (!fitsInField(file.native()) || ::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return {};
        }
        // Counted in nanoseconds, so two changes within one second can still be told apart.
        const long long modified =
            static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec;
        identity += "dictionary\t" + file.native() + '\t' + std::to_string(status.st_size) + '\t' +
                    std::to_string(modified) + '\n';
    }
    return identity;
}

std::optional<std::size_t> decimal(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "12x"
    // is refused, as is a number that overflows.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The slice a misspelled-word answer names, "<offset> <length>" within `text`; absent for one that
// does not fit.
std::optional<std::pair<std::size_t, std::size_t>> slice(std::string_view answer, std::string_view text) {
    const std::size_t space = answer.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::size_t> offset = decimal(answer.substr(0, space));
    const std::optional<std::size_t> length = decimal(answer.substr(space + 1));
    // Subtracting after the offset is known to fit avoids a sum that could wrap. For a text of 10
    // bytes "4 6" passes and "4 7" does not.
    if (!offset || !length || *offset > text.size() || *length > text.size() - *offset) {
        return std::nullopt;
    }
    return std::pair{*offset, *length};
}

bool isValidAnswer(char question, std::string_view text, std::string_view answer) {
    if (question != 'm' && question != 'c') {
        return false;
    }
    if (answer == noAnswer) {
        return true;
    }
    // Checked against the question's own text, which is what lets firstMisspelledWord use the
    // slice without testing it.
    if (question == 'm') {
        return slice(answer, text).has_value();
    }
    return answer.front() == '=';
}

} // namespace

RememberedSpellChecker::RememberedSpellChecker(std::filesystem::path file,
                                               const std::vector<std::filesystem::path>& dictionaryFiles,
                                               Source checker)
    : file_(std::move(file)), dictionaryFiles_(dictionaryFiles), source_(std::move(checker)) {}

bool RememberedSpellChecker::readRememberedAnswers() const {
    readOnce();
    return readAnswers_;
}

void RememberedSpellChecker::readOnce() const {
    // Other callers wait here until the load is done. identity_ and readAnswers_ are written only
    // inside this call, so they can be read afterwards without the mutex.
    std::call_once(read_, [this] {
        identity_ = identityOf(dictionaryFiles_);
        if (!identity_.empty()) {
            read();
        }
    });
}

void RememberedSpellChecker::read() const {
    std::string contents;
    try {
        contents = readFile(file_, maxFileBytes);
    } catch (const FileError&) {
        return;
    }
    // The closing line end rules out a file cut off inside a line, and guarantees that each search
    // for a line end below finds one.
    if (!contents.starts_with(identity_) || !contents.ends_with('\n')) {
        return;
    }
    // Filled apart from answers_, so a bad line drops the file as a whole and leaves no half-read
    // answers behind.
    std::map<Key, std::string> answers;
    std::string_view rest = std::string_view(contents).substr(identity_.size());
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        // question, language, text, answer
        std::string_view fields[4];
        std::string_view remaining = line;
        for (std::size_t index = 0; index < 4; ++index) {
            // The last field takes the rest of the line, so a surplus tab ends up in it and is
            // refused by fitsInField.
            const std::size_t tab = index < 3 ? remaining.find('\t') : remaining.size();
            if (tab == std::string_view::npos) {
                return;
            }
            fields[index] = remaining.substr(0, tab);
            // The last field has no tab after it, so skipping one more byte would run past the
            // end.
            remaining.remove_prefix(std::min(remaining.size(), tab + 1));
        }
        if (fields[0].size() != 1 || !fitsInField(fields[1]) || !fitsInField(fields[2]) ||
            !fitsInField(fields[3]) || !isValidAnswer(fields[0].front(), fields[2], fields[3]) ||
            answers.size() == maxAnswers) {
            return;
        }
        // When a question is repeated in the file, the later answer stands.
        answers.insert_or_assign(
            Key{static_cast<Question>(fields[0].front()), std::string(fields[1]), std::string(fields[2])},
            std::string(fields[3]));
    }
    answers_ = std::move(answers);
    readAnswers_ = true;
}

const SpellChecker& RememberedSpellChecker::checker() const {
    // Fetched at the first miss, with mutex_ held by the caller. Only the address is kept, so the
    // checker must outlive this object.
    if (checker_ == nullptr) {
        checker_ = &source_();
    }
    return *checker_;
}

bool RememberedSpellChecker::remember(Key key, std::string answer) const {
    // Elements 1 and 2 of the key are the language and the text. A refusal costs only the memory
    // of the answer; the caller still returns it.
    if (identity_.empty() || answers_.size() >= maxAnswers || !fitsInField(std::get<1>(key)) ||
        !fitsInField(std::get<2>(key)) || !fitsInField(answer)) {
        return false;
    }
    answers_.emplace(std::move(key), std::move(answer));
    changed_ = true;
    return true;
}

std::optional<std::string_view> RememberedSpellChecker::firstMisspelledWord(std::string_view text,
                                                                            std::string_view language) const {
    readOnce();
    std::lock_guard lock(mutex_);
    Key key{Question::misspelled, std::string(language), std::string(text)};
    if (auto known = answers_.find(key); known != answers_.end()) {
        if (known->second == noAnswer) {
            return std::nullopt;
        }
        // Only the position is stored, so the result points into the caller's text and not into
        // the map. For "a teh cat" the answer "2 3" gives "teh".
        const auto [offset, length] = *slice(known->second, text);
        return text.substr(offset, length);
    }
    const std::optional<std::string_view> misspelled = checker().firstMisspelledWord(text, language);
    // The subtraction relies on the checker returning a slice of this same text, as SpellChecker
    // requires.
    remember(std::move(key), misspelled ? std::to_string(misspelled->data() - text.data()) + ' ' +
                                              std::to_string(misspelled->size())
                                        : std::string(noAnswer));
    return misspelled;
}

std::optional<std::string> RememberedSpellChecker::correction(std::string_view word,
                                                              std::string_view language) const {
    readOnce();
    std::lock_guard lock(mutex_);
    Key key{Question::correction, std::string(language), std::string(word)};
    if (auto known = answers_.find(key); known != answers_.end()) {
        if (known->second == noAnswer) {
            return std::nullopt;
        }
        return known->second.substr(1);
    }
    std::optional<std::string> corrected = checker().correction(word, language);
    // The "=" keeps a correction that is itself "-" apart from the mark for no answer.
    remember(std::move(key), corrected ? '=' + *corrected : std::string(noAnswer));
    return corrected;
}

void RememberedSpellChecker::save() const {
    std::lock_guard lock(mutex_);
    // Only remember sets this flag, and it refuses when the identity is empty, so a file without
    // an identity is never written.
    if (!changed_) {
        return;
    }
    std::string contents = identity_;
    for (const auto& [key, answer] : answers_) {
        const auto& [question, language, text] = key;
        contents += static_cast<char>(question);
        contents += '\t' + language + '\t' + text + '\t' + answer + '\n';
    }
    try {
        std::error_code ignored;
        std::filesystem::create_directories(file_.parent_path(), ignored);
        writeFileAtomically(file_, contents, 0600);
        // Cleared only after the write succeeded, so a failed save is tried again at the next
        // call.
        changed_ = false;
    } catch (const std::exception&) {
        // Answered without the file, as on a read-only home.
    }
}

} // namespace platform
