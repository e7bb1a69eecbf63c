#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "textnorm/include/textnorm.h"

// The test build embeds small grammars (textnorm/test-grammars): English has classify,
// verbalize and post-process grammars, Japanese shares the first two, and the other five
// languages carry the grammar that accepts nothing.
namespace {

std::string tnFst(const char* text, const char* lang) {
    char* result = nemo_tn_fst(text, lang);
    EXPECT_NE(result, nullptr) << lang;
    std::string spoken = result != nullptr ? result : "";
    nemo_free_string(result);
    return spoken;
}

struct LanguageCase {
    const char* lang;
    const char* spoken;
};

constexpr const char* written = "we have 2 cats";

// English post-processes cats into kittens; Japanese joins its tokens without spaces;
// the languages whose classify grammar accepts nothing give the text back as it was.
constexpr LanguageCase languages[] = {
    {"en", "we have two kittens"},
    {"ja", "wehavetwocats"},
    {"zh", written},
    {"fr", written},
    {"es", written},
    {"de", written},
    {"hi", written},
};

TEST(LanguageEntryPoints, EachCodeReachesItsLanguage) {
    for (const LanguageCase& language : languages) {
        EXPECT_EQ(tnFst(written, language.lang), language.spoken) << language.lang;
    }
}

TEST(LanguageEntryPoints, ConcurrentCallersGetWhatALoneCallGets) {
    constexpr int rounds = 4;
    constexpr int languageCount = static_cast<int>(std::size(languages));
    std::latch start(rounds * languageCount);
    std::vector<std::string> results(rounds * languageCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < rounds * languageCount; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = tnFst(written, languages[i % languageCount].lang);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < rounds * languageCount; ++i) {
        EXPECT_EQ(results[i], languages[i % languageCount].spoken) << languages[i % languageCount].lang;
    }
}

} // namespace
