#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The StyleTTS2 symbol table: phoneme characters (extended grapheme clusters) to the token ids the
// engine's text models take. The pad "$" is 0, then punctuation, Latin letters and the IPA letters.
namespace sonqua::StyleTTS2TextCleaner {

inline constexpr std::string_view padSymbol = "$";
// ; : , . ! ? ¡ ¿ — … " « » “ ” and space.
inline constexpr std::string_view punctuation = ";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D ";
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Near its end an apostrophe, a combining vertical line below (which joins it into one character) and a
// second apostrophe.
inline constexpr std::string_view ipaLetters = "ɑɐɒæɓʙβɔɕçɗɖðʤəɘɚɛɜɝɞɟʄɡɠɢʛɦɧħɥʜɨɪʝɭɬɫɮʟɱɯɰŋɳɲɴøɵɸθœɶʘɹɺɾɻʀʁɽ"
                                               "ʂʃʈʧʉʊʋⱱʌɣɤʍχʎʏʑʐʒʔʡʕʢǀǁǂǃˈˌːˑʼʴʰʱʲʷˠˤ˞↓↑→↗↘'"
                                               "\u0329'ᵻ";

// Every member in id order; built once, safely from any thread.
const std::vector<std::string>& symbols();
// Member to id.
const std::unordered_map<std::string, std::int32_t>& dictionary();
// 177.
std::size_t vocabularySize();

// The ids of the text's characters that are members, the pad id first when asked; other characters are
// dropped without a trace.
std::vector<std::int32_t> encode(std::string_view text, bool prependPad);

} // namespace sonqua::StyleTTS2TextCleaner
