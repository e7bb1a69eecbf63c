/*
 * Loads a BERT vocabulary and encodes characters into fixed-length model inputs. Loading numbers
 * the lines of the file and hands the table to the constructor, which looks up the four special
 * ids once. Encoding relies on those ids being present, so a tokenizer cannot be built without
 * them.
 */
#include "Sonqua/G2P/Mandarin/MandarinBertTokenizer.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"

namespace sonqua {

namespace {

constexpr std::size_t maxVocabBytes = 16 * 1024 * 1024;

} // namespace

MandarinBertTokenizer::LoadError
MandarinBertTokenizer::LoadError::missingSpecialToken(const std::string& token) {
    return LoadError(Case::missingSpecialToken,
                     "BERT vocab is missing required special token '" + token + "'");
}

MandarinBertTokenizer::LoadError
MandarinBertTokenizer::LoadError::emptyVocab(const std::filesystem::path& file) {
    return LoadError(Case::emptyVocab, "BERT vocab at " + file.string() + " is empty");
}

MandarinBertTokenizer::MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> vocab)
    : vocab_(std::move(vocab)) {
    const auto special = [this](const std::string& token) {
        const auto found = vocab_.find(token);
        if (found == vocab_.end()) {
            throw LoadError::missingSpecialToken(token);
        }
        return found->second;
    };
    // The order decides which token the error names when several are absent.
    clsId_ = special("[CLS]");
    sepId_ = special("[SEP]");
    padId_ = special("[PAD]");
    unkId_ = special("[UNK]");
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& vocabFile) {
    const std::string text = platform::readFile(vocabFile, maxVocabBytes);
    if (!platform::isValidUtf8(text)) {
        throw platform::FileError("cannot read " + vocabFile.string() + ": the text is not valid UTF-8");
    }
    if (text.empty()) {
        throw LoadError::emptyVocab(vocabFile);
    }
    std::unordered_map<std::string, std::int32_t> vocab;
    std::size_t start = 0;
    // 16 MiB holds fewer lines than an int32 counts.
    std::int32_t id = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        const bool last = end == text.size();
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Only the empty remainder after the final LF is skipped. A blank line in the middle is
        // stored as the empty token and uses up its id: "a\n\nb\n" gives a = 0, the empty token =
        // 1, b = 2.
        if (!(line.empty() && last)) {
            vocab.insert_or_assign(std::string(line), id);
        }
        ++id;
        start = end + 1;
    }
    return MandarinBertTokenizer(std::move(vocab));
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string>& chars,
                                                             int maxLength) const {
    if (maxLength < 2) {
        throw std::invalid_argument("MandarinBertTokenizer::encode needs a length of at least 2, got " +
                                    std::to_string(maxLength));
    }
    const auto length = static_cast<std::size_t>(maxLength);
    // Two places are set aside for [CLS] and [SEP]; the check above keeps this unsigned
    // subtraction from wrapping.
    const std::size_t kept = std::min(chars.size(), length - 2);
    Encoded encoded;
    encoded.inputIds.reserve(length);
    encoded.tokenPositionForChar.reserve(kept);
    encoded.inputIds.push_back(clsId_);
    for (std::size_t i = 0; i < kept; ++i) {
        // Read before the id is appended, so it is that id's own index: the first character gets
        // 1, as [CLS] holds 0.
        encoded.tokenPositionForChar.push_back(static_cast<int>(encoded.inputIds.size()));
        const auto found = vocab_.find(chars[i]);
        encoded.inputIds.push_back(found == vocab_.end() ? unkId_ : found->second);
    }
    encoded.inputIds.push_back(sepId_);
    // The mask must be filled before the padding goes in, while inputIds holds only real tokens.
    // Three characters at maxLength 8 give five ones, then three zeros beside the three [PAD] ids.
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(length, padId_);
    encoded.attentionMask.resize(length, 0);
    encoded.tokenTypeIds.assign(length, 0);
    return encoded;
}

} // namespace sonqua
