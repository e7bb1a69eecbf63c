/*
 * Checks how safetensors files are read into the tables and the voice, and which files are refused
 * with what message. Small files are built in memory, written to a temporary folder and opened
 * again, so each test goes through the real reader. Checks come in layers: the header and its
 * entries on opening, alignment, type and shape when a tensor is read, and model sizes once tables
 * and voice are both loaded. The tests follow that order, and each faulty file is meant to get
 * past the layers before the one under test.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTables.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::ChatterboxTableRows;
using tamsel::testing::littleEndianBytes;
using tamsel::testing::safetensorsBytes;

class ChatterboxTablesTest : public ::testing::Test {
protected:
    // A file of the same name is replaced. The default name matters, because messages about the
    // header quote it.
    std::filesystem::path write(const std::string& bytes, const std::string& name = "x.safetensors") const {
        const std::filesystem::path path = folder_.path() / name;
        tamsel::testing::writeFile(path, bytes);
        return path;
    }

    // The engine's text for a failure of `read` on a file of these bytes; empty when nothing failed.
    std::string failure(
        const std::string& bytes,
        const std::function<void(const SafetensorsFile&)>& read = [](const SafetensorsFile&) {}) const {
        // Opening happens inside the try block, so header faults and faults met by `read` take the
        // same path. The path is passed on because some messages need the file's name. Only the
        // reader's own error type is caught; anything else escapes to the test.
        const std::filesystem::path path = write(bytes);
        try {
            read(SafetensorsFile::open(path, SafetensorsHeaderRules::strict));
        } catch (const SafetensorsError& error) {
            return ChatterboxTables::malformedAsset(error, path).description();
        }
        return {};
    }

    tamsel::testing::TemporaryDirectory folder_;
};

// Builds a file whose single tensor "w" has the given header entry. The payload is 16 bytes by
// default, so an end offset of 17 is one byte too far.
std::string oneTensor(const std::string& entry, const std::string& data = std::string(16, '\0')) {
    return safetensorsBytes(R"({"w":)" + entry + "}", data);
}

TEST_F(ChatterboxTablesTest, FileChecksNameTheFileAndTheEntry) {
    const std::string prefix = "Chatterbox asset is malformed: x.safetensors: ";
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::string header = R"({"w":{"dtype":"F32","shape":[0],"data_offsets":[0,0]}})";
    // An empty message means that the file is accepted. Seven bytes cannot hold the eight-byte
    // header length. A header may end exactly at the end of the file, but not claim one byte more.
    // Offsets must be written as integers, so 4.0 is refused, as is 9223372036854775808, which is
    // one above the signed 64-bit maximum.
    const std::vector<Case> cases{
        {"seven bytes", "1234567", prefix + "truncated header"},
        {"header to the end", safetensorsBytes(header.size(), header, ""), ""},
        {"header one past the end", safetensorsBytes(header.size() + 1, header, ""),
         prefix + "bad JSON header"},
        {"top bit set", safetensorsBytes(std::uint64_t{1} << 63, "{}", ""), prefix + "bad JSON header"},
        {"array header", safetensorsBytes("[]", ""), prefix + "bad JSON header"},
        {"offsets backwards", oneTensor(R"({"dtype":"F32","shape":[1],"data_offsets":[4,2]})"),
         prefix + "entry w"},
        {"end past the payload", oneTensor(R"({"dtype":"F32","shape":[1],"data_offsets":[0,17]})"),
         prefix + "entry w"},
        {"negative shape", oneTensor(R"({"dtype":"F32","shape":[-1],"data_offsets":[0,4]})"),
         prefix + "entry w"},
        {"shape of strings", oneTensor(R"({"dtype":"F32","shape":["2"],"data_offsets":[0,4]})"),
         prefix + "entry w"},
        {"fractional offset", oneTensor(R"({"dtype":"F32","shape":[1],"data_offsets":[0,4.0]})"),
         prefix + "entry w"},
        {"offset beyond the signed range",
         oneTensor(R"({"dtype":"F32","shape":[1],"data_offsets":[0,9223372036854775808]})"),
         prefix + "entry w"},
        {"entry not an object", oneTensor("[1]"), prefix + "entry w"},
        {"metadata of any type", safetensorsBytes(R"({"__metadata__":7})", ""), ""},
        {"metadata array", safetensorsBytes(R"({"__metadata__":[1,2]})", ""), ""},
        {"empty span", oneTensor(R"({"dtype":"F32","shape":[0],"data_offsets":[0,0]})"), ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(failure(testCase.bytes), testCase.message) << testCase.name;
    }
}

TEST_F(ChatterboxTablesTest, AHeaderThatIsNoJsonFailsWithTheParsersError) {
    const std::filesystem::path empty = write(safetensorsBytes("", ""));
    // Text that cannot be parsed raises the JSON library's own exception, which a handler for
    // ChatterboxError alone would not catch. Valid JSON of the wrong kind, such as an array, gets
    // the "bad JSON header" message instead.
    EXPECT_THROW(ChatterboxTables::load(empty), nlohmann::json::parse_error);
    const std::filesystem::path broken = write(safetensorsBytes("{\"w\":", ""));
    EXPECT_THROW(ChatterboxTables::load(broken), nlohmann::json::parse_error);
}

TEST_F(ChatterboxTablesTest, TablesFoldLeadingDimensionsIntoRows) {
    struct Case {
        std::vector<std::int64_t> shape;
        std::size_t rows;
        std::size_t cols;
    };
    // The last dimension becomes the columns and the product of the others the rows: {2, 3, 4}
    // gives 2 × 3 = 6 rows of 4. A scalar is a 1 by 1 table, and {3, 0} keeps its three rows
    // though it holds no values.
    for (const Case& testCase :
         std::vector<Case>{{{}, 1, 1}, {{5}, 1, 5}, {{2, 3, 4}, 6, 4}, {{3, 0}, 3, 0}}) {
        // Starting from 1 gives the scalar, whose shape is empty, its single value.
        std::size_t count = 1;
        for (const std::int64_t dimension : testCase.shape) {
            count *= static_cast<std::size_t>(dimension);
        }
        std::vector<float> values(count);
        for (std::size_t index = 0; index < count; ++index) {
            values[index] = static_cast<float>(index);
        }
        const std::filesystem::path path =
            write(safetensorsBytes({{"x", "F32", testCase.shape, littleEndianBytes(values)}}));
        const SafetensorsTable table = SafetensorsFile::open(path, SafetensorsHeaderRules::strict).table("x");
        EXPECT_EQ(table.rows, testCase.rows);
        EXPECT_EQ(table.cols, testCase.cols);
        EXPECT_EQ(table.values, values);
    }
}

TEST_F(ChatterboxTablesTest, HalfPrecisionIsWidenedExactly) {
    // 1.0, -2.0, 0.5 and the smallest subnormal.
    const std::string halves{"\x00\x3C\x00\xC0\x00\x38\x01\x00", 8};
    const std::filesystem::path path = write(safetensorsBytes({{"x", "F16", {2, 2}, halves}}));
    const SafetensorsTable table = SafetensorsFile::open(path, SafetensorsHeaderRules::strict).table("x");
    // A float can hold every half-precision value, subnormals included, so exact comparison is
    // right here.
    EXPECT_EQ(table.values, (std::vector<float>{1.0f, -2.0f, 0.5f, 0x1p-24f}));
}

TEST_F(ChatterboxTablesTest, TensorReadsNameTheTensor) {
    const std::string prefix = "Chatterbox asset is malformed: ";
    const auto file = [](std::vector<tamsel::testing::SafetensorsTestTensor> tensors) {
        return safetensorsBytes(tensors);
    };
    // The name is captured by value, because the returned function runs after this call has ended.
    // The table it reads is dropped, as only the error matters.
    const auto table = [](std::string name) {
        return [name](const SafetensorsFile& opened) { opened.table(name); };
    };
    // Five halves would need ten bytes, so the shape is wrong as well, but the alignment is
    // reported first.
    EXPECT_EQ(failure(file({{"x", "F16", {5}, std::string(5, '\0')}}), table("x")),
              prefix + "tensor 'x': 5 bytes not 2-aligned");
    // The alignment comes before the dtype.
    EXPECT_EQ(failure(file({{"x", "BF16", {3}, std::string(3, '\0')}}), table("x")),
              prefix + "tensor 'x': 3 bytes not 2-aligned");
    EXPECT_EQ(failure(file({{"x", "BF16", {2}, std::string(4, '\0')}}), table("x")),
              prefix + "tensor 'x': unsupported dtype BF16");
    EXPECT_EQ(failure(file({{"n", "F32", {1}, std::string(4, '\0')}}),
                      [](const SafetensorsFile& opened) { opened.int32Values("n"); }),
              prefix + "tensor 'n': expected I32, got F32");
    EXPECT_EQ(failure(file({{"n", "I32", {1}, std::string(6, '\0')}}),
                      [](const SafetensorsFile& opened) { opened.int32Values("n"); }),
              prefix + "tensor 'n': 6 bytes not 4-aligned");
    EXPECT_EQ(failure(file({{"x", "F32", {1}, std::string(4, '\0')}}), table("y")),
              prefix + "missing tensor 'y'");
    // 2^32 × 2^32 is 2^64, which wraps to 0 in 64 bits. The product has to be checked as it is
    // built, or a wrapped count could agree with a small payload.
    EXPECT_EQ(failure(file({{"x", "F32", {4294967296, 4294967296, 2}, std::string(4, '\0')}}), table("x")),
              prefix + "tensor 'x': shape overflow");
    // Twenty bytes are aligned for floats but hold five values where the shape asks for six.
    EXPECT_EQ(failure(file({{"x", "F32", {2, 3}, std::string(20, '\0')}}), table("x")),
              prefix + "tensor 'x' shape/data mismatch");
}

TEST_F(ChatterboxTablesTest, TableRowsMustReachTheModelsSizes) {
    // The voice is valid and shared by all the cases, so a refusal can only come from the tables.
    const ChatterboxTables::Voice voice =
        ChatterboxTables::loadVoice(write(tamsel::testing::chatterboxVoiceBytes(), "v.safetensors"));
    const auto validate = [&](const ChatterboxTableRows& rows) {
        ChatterboxTables::validate(
            ChatterboxTables::load(write(tamsel::testing::chatterboxTablesBytes(rows))), voice);
    };
    EXPECT_NO_THROW(validate({}));
    // The row counts are minimums: tables with spare rows pass.
    EXPECT_NO_THROW(validate({.textEmb = 2500, .speechEmb = 8200, .textPos = 300, .speechPos = 1100}));
    // Each case lowers a single field and leaves the others at their defaults, so every size is
    // tested by itself.
    const std::vector<ChatterboxTableRows> short_{
        {.textEmb = 2453}, {.speechEmb = 8193}, {.textPos = 255}, {.speechPos = 1023}, {.width = 1023}};
    for (const ChatterboxTableRows& rows : short_) {
        try {
            validate(rows);
            // This records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.description(), "Chatterbox asset is malformed: tables dimensions mismatch");
        }
    }
}

TEST_F(ChatterboxTablesTest, VoiceFeaturesAreTwoRowsPerPromptTokenUpToAThousand) {
    const ChatterboxTables tables = ChatterboxTables::load(write(tamsel::testing::chatterboxTablesBytes()));
    const auto voiceWith = [&](std::int64_t condRows, std::int64_t tokens, std::int64_t featRows,
                               std::vector<std::int64_t> embeddingShape) {
        std::size_t embeddingCount = 1;
        for (const std::int64_t dimension : embeddingShape) {
            embeddingCount *= static_cast<std::size_t>(dimension);
        }
        // Payload sizes follow from the shapes: two bytes per half make 2048 for a conditioning
        // row and 160 for a feature row, and a prompt token takes four. The files therefore read
        // without error, and only the validation can refuse them.
        return safetensorsBytes({
            {"t3_cond_emb",
             "F16",
             {condRows, 1024},
             std::string(static_cast<std::size_t>(condRows) * 2048, '\0')},
            {"prompt_feat",
             "F16",
             {featRows, 80},
             std::string(static_cast<std::size_t>(featRows) * 160, '\0')},
            {"prompt_token", "I32", {tokens}, std::string(static_cast<std::size_t>(tokens) * 4, '\0')},
            {"embedding", "F16", embeddingShape, std::string(embeddingCount * 2, '\0')},
        });
    };
    // A refusal also has to carry the voice message, so a false result cannot hide an error about
    // something else.
    const auto passes = [&](const std::string& bytes) {
        try {
            ChatterboxTables::validate(tables, ChatterboxTables::loadVoice(write(bytes, "v.safetensors")));
            return true;
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.description(), "Chatterbox asset is malformed: voice dimensions mismatch");
            return false;
        }
    };
    // A voice may have no conditioning rows at all. The embedding is judged by its total of 192
    // values, so {1, 192}, {192} and {2, 96} all pass.
    EXPECT_TRUE(passes(voiceWith(0, 150, 300, {1, 192})));
    EXPECT_TRUE(passes(voiceWith(5, 150, 300, {192})));
    EXPECT_TRUE(passes(voiceWith(5, 150, 300, {2, 96})));
    EXPECT_TRUE(passes(voiceWith(5, 500, 1000, {192})));
    EXPECT_FALSE(passes(voiceWith(5, 150, 301, {192})));
    // 1002 rows are still two per token for 501 tokens, so it is the upper limit of 500 tokens and
    // 1000 rows that refuses this voice.
    EXPECT_FALSE(passes(voiceWith(5, 501, 1002, {192})));
    EXPECT_FALSE(passes(voiceWith(5, 150, 300, {191})));
}

TEST_F(ChatterboxTablesTest, PromptTokensStoredAsFloatsFailInTheReader) {
    // One F32 value has the same four bytes as one I32, so size and alignment are right and only
    // the type differs.
    const std::string bytes = safetensorsBytes({
        {"t3_cond_emb", "F16", {1, 1024}, std::string(2048, '\0')},
        {"prompt_feat", "F16", {2, 80}, std::string(320, '\0')},
        {"prompt_token", "F32", {1}, std::string(4, '\0')},
        {"embedding", "F16", {192}, std::string(384, '\0')},
    });
    try {
        // Loading alone must fail, before any validation, and the reader's error must already
        // arrive as a ChatterboxError.
        ChatterboxTables::loadVoice(write(bytes, "v.safetensors"));
        ADD_FAILURE() << "accepted";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.description(),
                  "Chatterbox asset is malformed: tensor 'prompt_token': expected I32, got F32");
    }
}

} // namespace
} // namespace sonqua
