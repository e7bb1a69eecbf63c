/*
 * Reads a symbol table from JSON and uses it to turn phoneme text into token ids. Loading filters
 * the members and hands the finished map to the constructor; encoding then looks up each scalar,
 * written back as UTF-8, in that map. The length helper counts with the same decoding call as the
 * encoder's limit, so text measured beforehand gives the number the limit is tested against.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneVocab.h"

#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"

namespace sonqua {

namespace {

// The integer a JSON value holds: an integer, or a float with no fraction; absent for anything else.
std::optional<long double> integralValue(const nlohmann::json& value) {
    // Signedness matters: 18446744073709551615 read as a signed 64-bit value would become -1 and
    // pass for an id that fits.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? static_cast<long double>(value.get<std::uint64_t>())
                                          : static_cast<long double>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Accepts 7.0 as 7 and refuses 7.5. The finiteness test is needed because trunc returns an
        // infinity unchanged, which would then count as whole.
        if (std::isfinite(number) && std::trunc(number) == number) {
            return number;
        }
    }
    return std::nullopt;
}

} // namespace

KokoroAneVocab KokoroAneVocab::load(const std::filesystem::path& file) {
    std::error_code existence;
    // This overload reports through the error code instead of throwing, and returns false when the
    // path cannot be examined, so that case also ends as vocabMissing.
    if (!std::filesystem::exists(file, existence)) {
        throw KokoroAneError::vocabMissing(file);
    }
    const std::string bytes = platform::readFile(file);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::exception& error) {
        throw KokoroAneError::vocabParseFailed(file, error.what());
    }
    // An array has to be refused here, because items() would walk it with its indexes as keys: [5,
    // 6] would map "0" to 5.
    if (!document.is_object()) {
        throw KokoroAneError::vocabParseFailed(file, "expected top-level JSON object");
    }
    Map map;
    map.reserve(document.size());
    for (const auto& [symbol, id] : document.items()) {
        const std::optional<long double> value = integralValue(id);
        // Comes before the range check, so an oversized id fails the load only under a key that
        // would have been kept.
        if (symbol.empty() || !value || platform::graphemeCount(symbol) != 1) {
            continue;
        }
        // Tested on the wide value because converting an out-of-range floating value to int32 is
        // undefined.
        if (*value < std::numeric_limits<std::int32_t>::min() ||
            *value > std::numeric_limits<std::int32_t>::max()) {
            throw KokoroAneError::vocabParseFailed(file,
                                                   "the id of \"" + symbol + "\" does not fit in 32 bits");
        }
        map.emplace(symbol, static_cast<std::int32_t>(*value));
    }
    return KokoroAneVocab(std::move(map));
}

std::vector<std::int32_t> KokoroAneVocab::encode(std::string_view phonemes) const {
    // The limit counts scalars, not bytes: "ə" takes two bytes in UTF-8 but counts once.
    const std::vector<char32_t> scalars = platform::codePoints(phonemes);
    if (scalars.size() > static_cast<std::size_t>(KokoroAneConstants::maxPhonemeLength)) {
        throw KokoroAneError::phonemeSequenceTooLong(static_cast<std::int64_t>(scalars.size()));
    }
    std::vector<std::int32_t> ids;
    // Room for both boundary ids, so 510 scalars give at most 512 ids. Empty text gives just the
    // two boundaries.
    ids.reserve(scalars.size() + 2);
    ids.push_back(KokoroAneConstants::bosTokenId);
    std::string symbol;
    for (char32_t scalar : scalars) {
        symbol.clear();
        platform::appendUtf8(symbol, scalar);
        if (const auto found = map_.find(symbol); found != map_.end()) {
            ids.push_back(found->second);
        }
    }
    ids.push_back(KokoroAneConstants::eosTokenId);
    return ids;
}

std::size_t KokoroAneVocab::phonemeLength(std::string_view phonemes) {
    return platform::codePoints(phonemes).size();
}

} // namespace sonqua
