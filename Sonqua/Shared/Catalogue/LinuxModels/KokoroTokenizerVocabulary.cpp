/*
 * Checks a downloaded tokenizer file and rewrites its symbol table in the engine's form. read()
 * parses the text, walks "model.vocab" once and either returns a complete map or throws at the
 * first problem, so callers never see a partial table. convert() runs read() to its end before it
 * writes, so a rejected file leaves the destination untouched.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroTokenizerVocabulary.h"

#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

std::map<std::string, std::int32_t> KokoroTokenizerVocabulary::read(const std::filesystem::path& file,
                                                                    std::size_t tokenCount) {
    // Builds the error without throwing it; the throw stays at the call site, where it is plain
    // that control ends.
    const auto fail = [&](const std::string& problem) {
        return KokoroAneError::downloadFailed(fmt::format("{}: {}", file.string(), problem));
    };
    const std::string text = platform::readFile(file, maxFileBytes);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        throw fail("the tokenizer is not JSON");
    }
    const auto model = document.is_object() ? document.find("model") : document.end();
    // The order of the tests matters: the end iterator must be ruled out before it is
    // dereferenced, and "vocab" must exist before at() reads it.
    if (model == document.end() || !model->is_object() || !model->contains("vocab") ||
        !model->at("vocab").is_object()) {
        throw fail("the tokenizer has no \"model.vocab\" object");
    }
    std::map<std::string, std::int32_t> symbols;
    std::set<std::int64_t> ids;
    bool padded = false;
    for (const auto& [symbol, value] : model->at("vocab").items()) {
        if (!value.is_number_integer()) {
            throw fail(fmt::format("the id of \"{}\" is not an integer", symbol));
        }
        const std::int64_t id = value.get<std::int64_t>();
        // A value above the int64 range wraps to a negative number in get(), so the first test
        // rejects it too. The negative test must precede the unsigned cast, which would turn -1
        // into a huge id.
        if (id < 0 || static_cast<std::uint64_t>(id) >= tokenCount) {
            throw fail(fmt::format("token id {} is beyond the model's {} tokens", id, tokenCount));
        }
        // Ids must be unique but need not be consecutive: with 178 tokens, a table that skips id 5
        // passes.
        if (!ids.insert(id).second) {
            throw fail(fmt::format("token id {} is given twice", id));
        }
        // Id 0 is checked and then left out of the result. A "$" listed under another id does not
        // help: either another symbol holds 0 and fails here, or the test after the loop finds no
        // padding.
        if (id == 0) {
            if (symbol != paddingSymbol) {
                throw fail(
                    fmt::format("token id 0 is \"{}\", not the padding \"{}\"", symbol, paddingSymbol));
            }
            padded = true;
            continue;
        }
        // The engine looks each scalar up alone, so a symbol of several would never be found.
        if (!platform::isValidUtf8(symbol) || platform::codePoints(symbol).size() != 1) {
            throw fail(fmt::format("the symbol of token id {} is not one character", id));
        }
        symbols.emplace(symbol, static_cast<std::int32_t>(id));
    }
    if (!padded) {
        throw fail(fmt::format("the padding \"{}\" at token id 0 is missing", paddingSymbol));
    }
    if (symbols.empty()) {
        throw fail("the tokenizer has no phoneme symbols");
    }
    return symbols;
}

void KokoroTokenizerVocabulary::convert(const std::filesystem::path& file, std::size_t tokenCount,
                                        const std::filesystem::path& destination) {
    nlohmann::json vocabulary = nlohmann::json::object();
    for (const auto& [symbol, id] : read(file, tokenCount)) {
        vocabulary[symbol] = id;
    }
    // dump() throws on invalid UTF-8, which read() has already ruled out for the symbols.
    platform::writeFileAtomically(destination, vocabulary.dump());
}

} // namespace sonqua
