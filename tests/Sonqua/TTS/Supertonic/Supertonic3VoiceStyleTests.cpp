/*
 * Checks the loading of voice style files and the lookup of voices by name. The style tests build
 * JSON with component, write it to a temporary folder and either load it or collect the error.
 * Files are refused for their size, for not decoding, for dims of the wrong shape and for values
 * that do not fill the dims, and the tests pin the wording that tells these apart. The voice tests
 * touch no files.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Voice.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

// A component of the dims with values 0, 1, 2 … in order (the first dim taken as given).
nlohmann::json component(std::vector<std::int64_t> dims, bool withType = true) {
    // The data is nested as planes, rows and values, and the counter runs on across all of them.
    // In a {1, 50, 256} component, row 1, column 1 therefore holds 1 * 256 + 1 = 257.
    nlohmann::json data = nlohmann::json::array();
    float next = 0;
    // Two dims are treated as a single plane, so the data keeps its three levels while the dims
    // beside it list only two.
    const std::int64_t planes = dims.size() == 3 ? dims[0] : 1;
    const std::int64_t rows = dims.size() == 3 ? dims[1] : dims[0];
    const std::int64_t width = dims.back();
    for (std::int64_t p = 0; p < planes; ++p) {
        nlohmann::json plane = nlohmann::json::array();
        for (std::int64_t r = 0; r < rows; ++r) {
            nlohmann::json row = nlohmann::json::array();
            for (std::int64_t c = 0; c < width; ++c) {
                row.push_back(next++);
            }
            plane.push_back(row);
        }
        data.push_back(plane);
    }
    nlohmann::json json = {{"data", data}, {"dims", dims}};
    // Leaving the type out gives a component that fails to decode.
    if (withType) {
        json["type"] = "float32";
    }
    return json;
}

class Supertonic3VoiceStyleTest : public ::testing::Test {
protected:
    // The name may contain a folder, but that folder must exist already: the stream would fail to
    // open without a word. The stream is a temporary, so the file is flushed and closed before the
    // path is returned.
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = folder_.path() / name;
        std::ofstream(file) << text;
        return file;
    }
    // Loads a file that is expected to be refused and returns the error. If the load succeeds, the
    // test is marked as failed and a placeholder error keeps the caller's comparisons running.
    static Supertonic3Error failure(const fs::path& file) {
        try {
            Supertonic3VoiceStyle::load(file);
        } catch (const Supertonic3Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return Supertonic3Error::emptyTextError();
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(Supertonic3VoiceStyleTest, LoadsFlattenedValuesAndNamesTheStyleAfterItsFile) {
    const nlohmann::json json = {
        {"style_ttl", component({1, 50, 256})}, {"style_dp", component({1, 8, 16})}, {"note", "ignored"}};
    // Made first, since write does not create folders.
    fs::create_directories(folder_.path() / "voice_styles");
    const Supertonic3VoiceStyle style =
        Supertonic3VoiceStyle::load(write("voice_styles/F3.json", json.dump()));
    EXPECT_EQ(style.name, "F3");
    EXPECT_EQ(style.ttlDims, (std::vector<std::int64_t>{1, 50, 256}));
    ASSERT_EQ(style.ttlValues.size(), 50u * 256u);
    // Value 257 at index 257 shows that the rows were joined in order, with no gap or
    // transposition.
    EXPECT_EQ(style.ttlValues[257], 257.0f);
    EXPECT_EQ(style.dpValues.size(), 128u);
    // Only the last extension is dropped, so a dot inside the name survives.
    EXPECT_EQ(Supertonic3VoiceStyle::load(write("my.voice.json", json.dump())).name, "my.voice");
}

TEST_F(Supertonic3VoiceStyleTest, ValuesThatDoNotFillTheDimsFailNamingTheFile) {
    // The text stops right after the dims key; each use appends the dims and the closing brace.
    const std::string one = "{\"data\":[[[0.5]]],\"type\":\"float32\",\"dims\":";
    const nlohmann::json full = {{"style_ttl", component({1, 50, 256})}, {"style_dp", component({1, 8, 16})}};
    nlohmann::json longDp = full;
    // The first row grows to 17 values, which makes 129 in all under dims that still say 128.
    longDp["style_dp"]["data"][0][0].push_back(1.0);
    const struct {
        const char* name;
        std::string text;
        std::string problem;
    } cases[] = {
        // The style of a file cut on the hub: whole JSON, real dims, one value each.
        {"one.json", "{\"style_ttl\":" + one + "[1,50,256]},\"style_dp\":" + one + "[1,8,16]}}",
         "style_ttl holds 1 values where its dims need 12800"},
        {"long.json", longDp.dump(), "style_dp holds 129 values where its dims need 128"},
    };
    for (const auto& c : cases) {
        const fs::path file = write(c.name, c.text);
        const Supertonic3Error error = failure(file);
        EXPECT_EQ(error.errorCase(), Supertonic3Error::voiceStyleLoadFailed) << c.name;
        EXPECT_EQ(error.description(),
                  "Supertonic3 voice style load failed at " + file.string() + ": " + c.problem);
    }
}

TEST_F(Supertonic3VoiceStyleTest, AFileLargerThanAnyStyleIsNotRead) {
    const fs::path file = write("huge.json", "{}");
    // The file is stretched to 17 MiB behind its two characters. The message has to speak of the
    // size and not of decoding, which shows that the size is checked first.
    fs::resize_file(file, std::uintmax_t{17} << 20);
    const Supertonic3Error error = failure(file);
    EXPECT_EQ(error.errorCase(), Supertonic3Error::voiceStyleLoadFailed);
    EXPECT_NE(error.description().find("larger than"), std::string::npos) << error.description();
    EXPECT_TRUE(error.description().starts_with("Supertonic3 voice style load failed at " + file.string()));
}

// The stages of loading fail with different messages: a file that can't be opened names its path,
// bad JSON or a missing field adds "decode", and wrong dims name the component with both shapes.
TEST_F(Supertonic3VoiceStyleTest, UnreadableUndecodableAndMisshapenFilesFailNamingWhy) {
    const fs::path missing = folder_.path() / "none.json";
    Supertonic3Error error = failure(missing);
    EXPECT_EQ(error.errorCase(), Supertonic3Error::voiceStyleLoadFailed);
    EXPECT_TRUE(
        error.description().starts_with("Supertonic3 voice style load failed at " + missing.string() + ": "))
        << error.description();

    EXPECT_TRUE(failure(write("text.json", "not json")).description().find(": decode: ") !=
                std::string::npos);
    // Only the first component lacks its type; one such component is enough to refuse the file.
    const nlohmann::json untyped = {{"style_ttl", component({1, 50, 256}, false)},
                                    {"style_dp", component({1, 8, 16})}};
    error = failure(write("untyped.json", untyped.dump()));
    EXPECT_EQ(error.errorCase(), Supertonic3Error::voiceStyleLoadFailed);
    EXPECT_TRUE(error.description().find(": decode: ") != std::string::npos) << error.description();

    // Both wrong: the text encoder's style is named.
    const nlohmann::json misshapen = {{"style_ttl", component({50, 256})},
                                      {"style_dp", component({1, 16, 8})}};
    // Both components hold the right number of values, 50 * 256 = 12800 and 16 * 8 = 128, so the
    // shape alone is at fault. The dims are compared as lists, and a missing leading 1 is not
    // filled in.
    EXPECT_EQ(failure(write("misshapen.json", misshapen.dump())).description(),
              "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]");
}

// fromName upper-cases its argument and then needs an exact match, so "f3" is found and "F6" is
// not. fromRawValue does no such folding and refuses "m1".
TEST(Supertonic3VoiceTest, NamesMatchUpperCasedRawValuesExactly) {
    EXPECT_EQ(Supertonic3Voice::fromName("f3"), Supertonic3Voice::f3);
    EXPECT_EQ(Supertonic3Voice::fromName("M1"), Supertonic3Voice::m1);
    EXPECT_EQ(Supertonic3Voice::fromName("F6"), std::nullopt);
    EXPECT_EQ(Supertonic3Voice::fromName(""), std::nullopt);
    EXPECT_EQ(Supertonic3Voice::fromRawValue("m1"), std::nullopt);
    EXPECT_EQ(Supertonic3Voice::defaultVoice().fileName(), "voice_styles/M1.json");
    EXPECT_EQ(Supertonic3Voice::allCases().size(), 10u);
    // The order of the cases is part of the check: M5 comes last of the ten.
    EXPECT_EQ(Supertonic3Voice::allCases().back().rawValue(), "M5");
}

} // namespace
} // namespace sonqua
