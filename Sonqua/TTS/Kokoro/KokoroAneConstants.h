/*
 * Collects compile-time values and a few accessors that forward to the variants' voice lists. The
 * constants are inline, so the files that include this header share one definition of each. Some
 * values depend on one another without the compiler checking it, such as the length limits and the
 * default voice names, and have to be changed together.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Speech/KokoroAneVariant.h"

// The Kokoro engine's fixed file names, folders, voice lists and limits.
namespace sonqua::KokoroAneConstants {

// Samples per second: 48000 samples last two seconds.
inline constexpr int sampleRate = 24000;
// Both boundary ids are 0, so the start and the end of an encoding can be told apart only by
// position, not by value.
inline constexpr std::int32_t bosTokenId = 0;
inline constexpr std::int32_t eosTokenId = 0;
// Unicode scalars one phoneme string may have when it is encoded; with the two boundary ids an
// encoding is at most `maxInputTokens` long.
inline constexpr int maxPhonemeLength = 510;
// 510 scalars plus one id at each end make 512, so this limit and maxPhonemeLength must move
// together.
inline constexpr int maxInputTokens = 512;
// A pack of this shape holds 510 * 256 = 130560 values.
inline constexpr int voicePackRows = 510;
inline constexpr int voicePackCols = 256;
inline constexpr int maxAcousticFrames = 2000;
inline constexpr float defaultSpeed = 1.0f;

// Nothing here ties these names to the voice lists at the end, so a renamed voice has to be
// changed in both places.
inline constexpr std::string_view defaultVoice = "af_heart";
inline constexpr std::string_view defaultVoiceMandarin = "zf_001";
inline constexpr std::string_view defaultVoiceJapanese = "jf_alpha";
inline constexpr std::string_view defaultVoiceSpanish = "ef_dora";
inline constexpr std::string_view defaultVoiceFrench = "ff_siwis";

inline constexpr std::string_view g2pRemoteRepo = "Ravensk/kokoro-82m-coreml";
inline constexpr std::string_view g2pRemoteSubdir = "ANE-zh/assets";
inline constexpr std::string_view g2pSubdir = "g2p";
// Local and remote names are separate constants even where their values are equal, so one can
// change without the other. Code that uses the wrong one of a pair would go unnoticed while they
// match.
inline constexpr std::string_view g2pPinyinSingleFile = "pinyin_single.bin";
inline constexpr std::string_view g2pPinyinSingleRemoteFile = "pinyin_single.bin";
inline constexpr std::string_view g2pPinyinPhrasesFile = "pinyin_phrases.bin";
inline constexpr std::string_view g2pPinyinPhrasesRemoteFile = "pinyin_phrases.bin";
inline constexpr std::string_view jiebaHmmStartFile = "jieba_hmm_start.bin";
inline constexpr std::string_view jiebaHmmStartRemoteFile = "jieba_hmm_start.bin";
inline constexpr std::string_view jiebaHmmTransFile = "jieba_hmm_trans.bin";
inline constexpr std::string_view jiebaHmmTransRemoteFile = "jieba_hmm_trans.bin";
inline constexpr std::string_view jiebaHmmEmitFile = "jieba_hmm_emit.bin";
inline constexpr std::string_view jiebaHmmEmitRemoteFile = "jieba_hmm_emit.bin";
inline constexpr std::string_view g2pwRemoteSubdir = "ANE-zh/g2pw";
inline constexpr std::string_view g2pwSubdir = "g2pw";
inline constexpr std::string_view g2pwModelBundle = "g2pw.mlmodelc";
inline constexpr std::string_view g2pwVocabFile = "vocab.txt";
inline constexpr std::string_view g2pwVocabRemoteFile = "vocab.txt";
inline constexpr std::string_view g2pwPolyphonicCharsFile = "POLYPHONIC_CHARS.txt";
inline constexpr std::string_view g2pwPolyphonicCharsRemoteFile = "POLYPHONIC_CHARS.txt";
inline constexpr std::string_view japaneseG2PRemoteSubdir = "ANE-ja/assets";
inline constexpr std::string_view japaneseSystemDictionaryFile = "sys.dic";
inline constexpr std::string_view japaneseUnknownDictionaryFile = "unk.dic";
inline constexpr std::string_view japaneseCharCategoryFile = "char.bin";
inline constexpr std::string_view japaneseConnectionMatrixFile = "matrix.bin";
inline constexpr std::string_view japaneseWordListFile = "ja_words.txt";
// The size is written out: a sixth name does not compile until it is raised, and removing a name
// without lowering it leaves an empty one at the end.
inline constexpr std::array<std::string_view, 5> japaneseG2PFiles{
    japaneseSystemDictionaryFile, japaneseUnknownDictionaryFile, japaneseCharCategoryFile,
    japaneseConnectionMatrixFile, japaneseWordListFile,
};
inline constexpr std::string_view frenchLexiconCacheFile = "fr_lexicon_cache.json";
inline constexpr std::string_view spanishLexiconCacheFile = "es_lexicon_cache.json";

// The voice lists are the variants' own.
inline const std::vector<std::string>& englishVoices() {
    // The variant is a temporary that is gone once the function returns, so knownVoices has to
    // refer to a list that outlives it. The same holds for the four accessors below.
    return KokoroAneVariant(KokoroAneVariant::english).knownVoices();
}
inline const std::vector<std::string>& mandarinVoices() {
    return KokoroAneVariant(KokoroAneVariant::mandarin).knownVoices();
}
inline const std::vector<std::string>& japaneseVoices() {
    return KokoroAneVariant(KokoroAneVariant::japanese).knownVoices();
}
inline const std::vector<std::string>& spanishVoices() {
    return KokoroAneVariant(KokoroAneVariant::spanish).knownVoices();
}
inline const std::vector<std::string>& frenchVoices() {
    return KokoroAneVariant(KokoroAneVariant::french).knownVoices();
}

} // namespace sonqua::KokoroAneConstants
