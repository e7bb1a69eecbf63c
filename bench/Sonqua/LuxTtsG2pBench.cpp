// The LuxTTS English front end over a lexicon of the bundled one's size (140,000 generated rows, some
// with clause-final, unstressed, before-vowel and pause forms, and phrases and homographs): phonemizing
// a generated text of 10,000 words (sentences with commas, numbers, hyphenated words, plurals the
// lexicon lacks, all-capital words and camel-case names), beside espeak-ng's text-to-phonemes in IPA
// mode on the same text, as the yardstick of an English phonemizer. And loading the lexicon, beside
// zlib's inflate alone of the same file.
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>
#include <zlib.h>

#include <cctype>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/File.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"

namespace sonqua {
namespace {

// Builds words from integers, so the lexicon, the phrase table and the text share one generator
// and the text's plain words are sure to have rows. The first benchmark to run builds the files
// and the text together, and the others in the process reuse them; the converter is loaded from
// those files once, on first use. Each benchmark fetches its input before its timing loop, which
// keeps generation out of the measured time. The reported rates come from the two constants below,
// not from counting the data.
constexpr int luxTtsBenchLexiconRows = 140'000;
constexpr int luxTtsBenchTextWords = 10'000;

// Entry i here and entry i of the phones table below describe the same onset, and the nuclei are
// paired the same way. luxTtsBenchWord has the lengths 20 and 8 written in, so a new entry means
// changing both tables and that function.
constexpr const char* luxTtsBenchOnsets[] = {"b", "d", "f", "g", "k",  "l",  "m",  "n",  "p",  "r",
                                             "s", "t", "v", "z", "sh", "th", "ch", "st", "pl", "gr"};
constexpr const char* luxTtsBenchOnsetPhones[] = {"b", "d", "f", "ɡ", "k", "l", "m",  "n",  "p",  "ɹ",
                                                  "s", "t", "v", "z", "ʃ", "θ", "tʃ", "st", "pl", "ɡɹ"};
constexpr const char* luxTtsBenchNuclei[] = {"a", "e", "i", "o", "u", "ai", "ee", "oo"};
constexpr const char* luxTtsBenchNucleusPhones[] = {"æ", "ɛ", "ɪ", "ɑː", "ʌ", "eɪ", "iː", "uː"};

struct LuxTtsBenchWord {
    std::string spelling;
    std::string phonemes;
};

// Word `index` of the generated lexicon: two to four syllables, its digits in base 160, stressed on the
// first.
LuxTtsBenchWord luxTtsBenchWord(int index) {
    constexpr int syllables = 20 * 8;
    LuxTtsBenchWord word;
    int rest = index;
    // Takes the lowest digit first and pads small indices with digit 0, "ba": index 3 gives
    // "gaba". A third syllable starts at index 25,600, which is 160 x 160.
    for (int syllable = 0; syllable < 2 || rest > 0; ++syllable) {
        const int digit = rest % syllables;
        rest /= syllables;
        // Digit 24 picks onset 4 and nucleus 1, "ke". Consonants and vowels alternate, so no two
        // indices give the same spelling.
        word.spelling += std::string(luxTtsBenchOnsets[digit % 20]) + luxTtsBenchNuclei[digit / 20];
        word.phonemes += std::string(luxTtsBenchOnsetPhones[digit % 20]) + (syllable == 0 ? "ˈ" : "") +
                         luxTtsBenchNucleusPhones[digit / 20];
    }
    return word;
}

struct LuxTtsBenchInput {
    testing::LuxTtsG2pFiles files;
    std::string text;
};

// The words the generated text and its numbers need beside the generated ones.
constexpr const char* luxTtsBenchEnglishRows =
    "and\tænd\nto\ttə\nhad\thæd\nphone\tfˈoʊn\nnasa\tnˈæsə\nhundred\thˈʌndɹəd\nthousand\tθˈaʊzənd\n"
    "zero\tzˈiəɹoʊ\none\twˈʌn\ntwo\ttˈuː\nthree\tθɹˈiː\nfour\tfˈɔːɹ\nfive\tfˈaɪv\nsix\tsˈɪks\n"
    "seven\tsˈɛvən\neight\tˈeɪt\nnine\tnˈaɪn\nten\ttˈɛn\neleven\tɪlˈɛvən\ntwelve\ttwˈɛlv\n"
    "thirteen\tθɜːtˈiːn\nfourteen\tfɔːɹtˈiːn\nfifteen\tfɪftˈiːn\nsixteen\tsɪkstˈiːn\n"
    "seventeen\tsɛvəntˈiːn\neighteen\teɪtˈiːn\nnineteen\tnaɪntˈiːn\ntwenty\ttwˈɛnti\nthirty\tθˈɜːɾi\n"
    "forty\tfˈɔːɹɾi\nfifty\tfˈɪfti\nsixty\tsˈɪksti\nseventy\tsˈɛvənti\neighty\tˈeɪɾi\nninety\tnˈaɪnti\n";

std::string luxTtsBenchLexicon() {
    std::string lexicon = luxTtsBenchEnglishRows;
    for (int index = 0; index < luxTtsBenchLexiconRows; ++index) {
        const LuxTtsBenchWord word = luxTtsBenchWord(index);
        // The tab before the third column is always written, so an empty column keeps its place:
        // row 5 fills only the third, row 7 leaves it empty and fills the fourth and fifth, and
        // row 35 fills all three.
        lexicon += word.spelling + "\t" + word.phonemes + "\t";
        if (index % 5 == 0) {
            lexicon += word.phonemes + "ː";
        }
        if (index % 7 == 0) {
            std::string unstressed = word.phonemes;
            // The stress mark takes two bytes in UTF-8, so erasing one would leave a broken
            // character. Generated phonemes hold exactly one mark, so find always succeeds.
            unstressed.erase(unstressed.find("ˈ"), std::string_view("ˈ").size());
            lexicon += "\t" + unstressed + "\t" + word.phonemes + "ɹ";
        }
        lexicon += "\n";
    }
    return lexicon;
}

std::string luxTtsBenchAux() {
    std::string phrases;
    for (int index = 0; index < 2000; ++index) {
        // Phrase 1 joins words 3 and 4, "gaba kaba". The text draws its words independently, so it
        // contains such a pair only by chance.
        const LuxTtsBenchWord first = luxTtsBenchWord(index * 3);
        const LuxTtsBenchWord second = luxTtsBenchWord(index * 3 + 1);
        phrases += std::string(index == 0 ? "" : ",") + "\"" + first.spelling + " " + second.spelling +
                   "\": {\"mid\": \"" + first.phonemes + second.phonemes + "\"}";
    }
    // "bada" is generated word 160, so the homograph has a lexicon row too.
    return "{\"phrases\": {" + phrases + "}," + R"(
        "homographs": {"bada": {"verb": "bˈædə", "past": "bˈɛdə"}},
        "flag_sets": {"verbf": ["to"], "pastf": ["had"], "pause": ["and", "but"], "allcaps": ["nasa"]},
        "letters": {
            "a": "ˈeɪ", "b": "bˈiː", "c": "sˈiː", "d": "dˈiː", "e": "ˈiː", "f": "ˈɛf", "g": "dʒˈiː",
            "h": "ˈeɪtʃ", "i": "ˈaɪ", "j": "dʒˈeɪ", "k": "kˈeɪ", "l": "ˈɛl", "m": "ˈɛm", "n": "ˈɛn",
            "o": "ˈoʊ", "p": "pˈiː", "q": "kjˈuː", "r": "ˈɑːɹ", "s": "ˈɛs", "t": "tˈiː", "u": "jˈuː",
            "v": "vˈiː", "w": "dˈʌbəljuː", "x": "ˈɛks", "y": "wˈaɪ", "z": "zˈiː"
        }
    })";
}

std::string luxTtsBenchText() {
    // The fixed seed gives the same text on each run with the same standard library.
    std::mt19937 random(98);
    // Mostly common words, as text has them.
    std::geometric_distribution<int> common(0.0005);
    std::uniform_int_distribution<int> kind(0, 99);
    std::string text;
    bool sentenceStart = true;
    for (int index = 0; index < luxTtsBenchTextWords; ++index) {
        // Draws average about 2,000, so low indices dominate; the remainder keeps a rare large
        // draw inside the lexicon. The draw happens even when a branch below replaces the word.
        std::string word = luxTtsBenchWord(common(random) % luxTtsBenchLexiconRows).spelling;
        const int roll = kind(random);
        if (roll < 3) {
            word += "s";
        } else if (roll < 5) {
            word += "-" + luxTtsBenchWord(common(random) % luxTtsBenchLexiconRows).spelling;
        } else if (roll < 6) {
            // The roll is 5 here, so the numbers run from 185 to 1184: index 2,500 gives 685.
            word = std::to_string(roll * 37 + index % 1000);
        } else if (roll < 7) {
            word = index % 2 == 0 ? "FBI" : "NASA";
        } else if (roll < 8) {
            word = "iPhone";
        } else if (roll < 11) {
            // Rolls 8 and 10 give "and" and 9 gives "to", so "and" is about twice as common.
            word = roll % 2 == 0 ? "and" : "to";
        }
        if (sentenceStart) {
            // A number keeps its first digit, and "iPhone" becomes "IPhone".
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        }
        text += (index == 0 ? "" : " ") + word;
        // A sentence has 13 words. Where a comma would fall on its last word, as at index 90, the
        // period wins.
        sentenceStart = index % 13 == 12;
        if (sentenceStart) {
            text += ".";
        } else if (index % 7 == 6) {
            text += ",";
        }
    }
    // Index 9,999 gets no mark in the loop, so this period closes the text. A word count divisible
    // by 13 would end in two periods.
    return text + ".";
}

const LuxTtsBenchInput& luxTtsBenchInput() {
    static const LuxTtsBenchInput input{testing::LuxTtsG2pFiles(luxTtsBenchLexicon(), luxTtsBenchAux()),
                                        luxTtsBenchText()};
    return input;
}

const LuxTtsG2p& luxTtsBenchConverter() {
    // Fetching the input here completes it before the converter, so at exit the converter is
    // destroyed first.
    static const LuxTtsG2p g2p = luxTtsBenchInput().files.load();
    return g2p;
}

void BM_LuxTtsG2pPhonemize(benchmark::State& state) {
    const LuxTtsG2p& g2p = luxTtsBenchConverter();
    const std::string& text = luxTtsBenchInput().text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g2p.phonemize(text));
    }
    // The counter is multiplied by the iterations and divided by the time: 10,000 words in 20 ms
    // report 500,000 words/s.
    state.counters["words/s"] =
        benchmark::Counter(luxTtsBenchTextWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LuxTtsG2pPhonemize)->Unit(benchmark::kMillisecond);

void BM_EspeakNgTextToPhonemesIpa(benchmark::State& state) {
    // The benchmark function can be entered several times, but the library starts and takes its
    // voice only once. Code that changes the process-wide voice must set "en-us" back, or later
    // runs measure another language.
    static const bool initialized = [] {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0) {
            return false;
        }
        return espeak_SetVoiceByName("en-us") == EE_OK;
    }();
    if (!initialized) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    const std::string& text = luxTtsBenchInput().text;
    for (auto _ : state) {
        std::size_t phonemeBytes = 0;
        // espeak-ng advances this pointer past each clause and sets it to null at the end, so each
        // iteration must start it at the text again.
        const void* position = text.c_str();
        // One clause per call, until the text is used up.
        while (position != nullptr) {
            const char* phonemes = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
            phonemeBytes += phonemes != nullptr ? std::char_traits<char>::length(phonemes) : 0;
        }
        benchmark::DoNotOptimize(phonemeBytes);
    }
    state.counters["words/s"] =
        benchmark::Counter(luxTtsBenchTextWords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EspeakNgTextToPhonemesIpa)->Unit(benchmark::kMillisecond);

void BM_LuxTtsG2pLoadLexicon(benchmark::State& state) {
    const testing::LuxTtsG2pFiles& files = luxTtsBenchInput().files;
    for (auto _ : state) {
        // Destroying the converter also falls inside the timed iteration.
        LuxTtsG2p g2p(files.lexiconFile(), files.auxFile());
        benchmark::DoNotOptimize(g2p.lexicon().entries().size());
    }
    state.counters["rows/s"] =
        benchmark::Counter(luxTtsBenchLexiconRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LuxTtsG2pLoadLexicon)->Unit(benchmark::kMillisecond);

// The file read and inflated with zlib alone, into a buffer of the inflated size.
void BM_ZlibInflateLexiconAlone(benchmark::State& state) {
    const testing::LuxTtsG2pFiles& files = luxTtsBenchInput().files;
    // The generator is deterministic, so building the lexicon again gives the size of the text
    // that was packed into the file.
    const std::size_t inflatedSize = luxTtsBenchLexicon().size();
    for (auto _ : state) {
        const std::string compressed = platform::readFile(files.lexiconFile());
        std::string inflated(inflatedSize, '\0');
        z_stream stream{};
        // Negative window bits select raw deflate, with no zlib header or checksum. The zeroed
        // stream above selects zlib's default allocators.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
        stream.avail_out = static_cast<uInt>(inflated.size());
        // With Z_FINISH a single call must consume the whole stream; a buffer too small or damaged
        // data gives a status other than Z_STREAM_END.
        const int status = inflate(&stream, Z_FINISH);
        // Runs before the status check so that the early return also frees the inflate state.
        inflateEnd(&stream);
        if (status != Z_STREAM_END) {
            state.SkipWithError("the lexicon did not inflate");
            return;
        }
        benchmark::DoNotOptimize(inflated.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(luxTtsBenchLexiconRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ZlibInflateLexiconAlone)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
