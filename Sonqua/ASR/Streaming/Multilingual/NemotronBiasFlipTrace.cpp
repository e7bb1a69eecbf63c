/*
 * Formats one line of text about a changed token choice, looking up both tokens' pieces and
 * falling back to a placeholder so that tracing works without a vocabulary.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBiasFlipTrace.h"

#include <fmt/format.h>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"

namespace sonqua {

std::string biasFlipTraceLine(const NemotronMultilingualTokenizer* tokenizer, std::int64_t blankIdx,
                              std::int64_t plain, std::int64_t picked, float plainLogit, float pickedLogit) {
    auto pieceOf = [tokenizer](std::int64_t id) {
        return tokenizer ? tokenizer->rawToken(id).value_or("?") : std::string("?");
    };
    // The blank is tested before the lookup, so its label needs no tokenizer; `picked` always goes
    // through the lookup.
    const std::string plainText = plain == blankIdx ? std::string("<blank>") : pieceOf(plain);
    return fmt::format("bias-flip: '{}'({}) -> '{}'({})\n", plainText, platform::decimalText(plainLogit),
                       pieceOf(picked), platform::decimalText(pickedLogit));
}

} // namespace sonqua
