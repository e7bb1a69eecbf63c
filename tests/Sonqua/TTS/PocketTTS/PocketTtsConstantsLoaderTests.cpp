/*
 * Writes small constant packs and voice files into a temporary folder and checks what
 * PocketTtsConstantsLoader reads from them or which LoadError it throws. The fixture builds a
 * complete pack, and a test then replaces, removes or enlarges single files before loading.
 * Failures are turned into comparable Failure values, so kind, text and both numbers are checked
 * together. Voice files are assembled from tensor lists, or from hand-written headers where the
 * header itself is at fault.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsLoader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/SentencePieceModelWriter.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using LoadError = PocketTtsConstantsLoader::LoadError;
using tamsel::testing::littleEndianBytes;
using tamsel::testing::SafetensorsTestTensor;
using tamsel::testing::writeFile;

// Neighbouring values differ by one, so a shifted or swapped read shows up in a comparison:
// counting(3, -5) gives -5, -4, -3.
std::vector<float> counting(std::size_t count, float first = 0) {
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = first + static_cast<float>(index);
    }
    return values;
}

// What a failed load threw.
struct Failure {
    LoadError::Case kind;
    std::string text;
    // Both numbers stay zero for errors that carry no sizes, so such a case can list just its kind
    // and text.
    std::int64_t expected = 0;
    std::int64_t actual = 0;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// gtest finds this operator by argument-dependent lookup and prints the fields of a mismatch with
// it instead of raw bytes.
std::ostream& operator<<(std::ostream& stream, const Failure& failure) {
    return stream << static_cast<int>(failure.kind) << " [" << failure.text << "; " << failure.expected
                  << "; " << failure.actual << "]";
}

// An empty result means the load succeeded, which compares unequal to any Failure. Exceptions of
// other types pass through and fail the test.
std::optional<Failure> failureOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const LoadError& error) {
        return Failure{error.kind(), error.text(), error.expected(), error.actual()};
    }
    return std::nullopt;
}

class PocketTtsConstantsLoaderTest : public ::testing::Test {
protected:
    // The last folder name matters: the loader's success message names the pack by it.
    std::filesystem::path pack() const { return directory_.path() / "english"; }
    std::filesystem::path constants() const { return pack() / "constants_bin"; }

    void writeConstant(const std::string& name, const std::string& bytes) const {
        writeFile(constants() / name, bytes);
    }

    // A complete pack: 32 BOS values, two embedding rows, a tokenizer and no bos_before_voice.
    void writePack() const {
        writeConstant("bos_emb.bin", littleEndianBytes(counting(32)));
        writeConstant("text_embed_table.bin", littleEndianBytes(counting(2048, 100)));
        // The list position gives the token id: the word-start mark U+2581 is 0 and "a" is 1.
        writeConstant("tokenizer.model",
                      tamsel::testing::sentencePieceModel({{"\u2581", -1}, {"a", -2}}, false));
    }

    std::optional<Failure> loadFailure() const {
        return failureOf([this] { PocketTtsConstantsLoader::load(pack()); });
    }

    // gtest builds a new fixture for each test, so no files carry over from one test to the next.
    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(PocketTtsConstantsLoaderTest, LoadsTheFloatConstantsAndTheTokenizer) {
    writePack();
    writeConstant("bos_before_voice.bin", littleEndianBytes(counting(1024, -5)));
    // The capture has to exist before the load, or the message checked below would be missed.
    platform::LogCapture capture;
    const PocketTtsConstantsBundle bundle = PocketTtsConstantsLoader::load(pack());
    EXPECT_EQ(bundle.bosEmbedding, counting(32));
    EXPECT_EQ(bundle.textEmbedTable, counting(2048, 100));
    EXPECT_EQ(bundle.bosBeforeVoice, counting(1024, -5));
    // The text gets a word-start mark in front, so one letter encodes to two tokens.
    EXPECT_EQ(bundle.tokenizer.encode("a"), (std::vector<int>{0, 1}));
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Loaded PocketTTS constants from english"),
              messages.end());
}

TEST_F(PocketTtsConstantsLoaderTest, RawFloatFilesIgnoreTrailingBytesButNotMissingValues) {
    writePack();
    // 129 bytes hold 32 whole floats and one spare byte, which is dropped.
    writeConstant("bos_emb.bin", littleEndianBytes(counting(32)) + "x");
    // A row is 1024 floats, or 4096 bytes. The row count follows from the file size, so 4001 rows
    // load as readily as the two of writePack.
    writeConstant("text_embed_table.bin", std::string(4001 * 4096, '\0'));
    const PocketTtsConstantsBundle bundle = PocketTtsConstantsLoader::load(pack());
    EXPECT_EQ(bundle.bosEmbedding, counting(32));
    EXPECT_EQ(bundle.textEmbedTable.size(), 4001U * 1024U);
    // The pack has no bos_before_voice.bin, and the load succeeds with the optional left empty.
    EXPECT_FALSE(bundle.bosBeforeVoice);

    // The sizes are in bytes and each just misses a rule: 124 bytes are 31 floats, 3 bytes are not
    // even one, 4100 bytes are 1025 floats and so no whole number of rows, and 4092 bytes are 1023
    // floats.
    const std::vector<std::pair<std::string, std::string>> broken{
        {"bos_emb.bin", std::string(124, '\0')},
        {"text_embed_table.bin", std::string(3, '\0')},
        {"text_embed_table.bin", std::string(1025 * 4, '\0')},
        {"bos_before_voice.bin", std::string(4092, '\0')},
    };
    // Entries pair up with those above by index. The two numbers count floats, not bytes, and for
    // the table the first is the row length that the count must be a multiple of.
    const std::vector<Failure> expected{
        {LoadError::invalidSize, "bos_emb", 32, 31},
        {LoadError::invalidSize, "text_embed_table", 1024, 0},
        {LoadError::invalidSize, "text_embed_table", 1024, 1025},
        {LoadError::invalidSize, "bos_before_voice", 1024, 1023},
    };
    for (std::size_t index = 0; index < broken.size(); ++index) {
        // Restores the files broken by the previous round, so that one file at a time is at fault.
        writePack();
        writeConstant(broken[index].first, broken[index].second);
        EXPECT_EQ(loadFailure(), expected[index]) << broken[index].first;
        // writePack does not write this optional file, so a broken copy would outlast its round.
        // Removing a file that is absent just returns false.
        std::filesystem::remove(constants() / "bos_before_voice.bin");
    }
}

TEST_F(PocketTtsConstantsLoaderTest, NamesTheMissingFileOrTheTokenizersError) {
    writePack();
    std::filesystem::remove(constants() / "tokenizer.model");
    EXPECT_EQ(loadFailure(), (Failure{LoadError::fileNotFound, "tokenizer.model"}));

    // The file is present but does not parse; the parser's own description then becomes the text
    // of the error.
    writeConstant("tokenizer.model", tamsel::testing::ProtoWriter().key(3, 3).bytes());
    const std::optional<Failure> tokenizer = loadFailure();
    ASSERT_TRUE(tokenizer);
    EXPECT_EQ(tokenizer->kind, LoadError::tokenizerLoadFailed);
    EXPECT_EQ(tokenizer->text,
              SentencePieceProto::ParseError(SentencePieceProto::ParseError::invalidData).description());

    // The tokenizer is still broken at this point, so the error about bos_emb also shows that the
    // float file is checked before the tokenizer.
    std::filesystem::remove(constants() / "bos_emb.bin");
    EXPECT_EQ(loadFailure(), (Failure{LoadError::fileNotFound, "bos_emb"}));
}

TEST_F(PocketTtsConstantsLoaderTest, AFileFarLargerThanAnyPackFileIsNotRead) {
    writePack();
    // resize_file needs an existing file, so an empty one is made first; writePack has already
    // made the table.
    writeConstant("alba.safetensors", "");
    // Sparse: 6 GiB of nothing costs no disk and, unread, no memory.
    const std::uintmax_t huge = std::uintmax_t{6} << 30;
    const std::string more = " is 6442450944 bytes, more than the 268435456 a PocketTTS file may have";
    const struct {
        const char* file;
        std::function<void()> load;
    } cases[] = {
        {"text_embed_table.bin", [this] { PocketTtsConstantsLoader::load(pack()); }},
        {"alba.safetensors", [this] { PocketTtsConstantsLoader::loadVoice("alba", pack()); }},
    };
    for (const auto& c : cases) {
        // The table enlarged in the first round stays that way in the second, where loadVoice
        // still reports its own file.
        std::filesystem::resize_file(constants() / c.file, huge);
        EXPECT_EQ(failureOf(c.load), (Failure{LoadError::malformed, c.file + more})) << c.file;
    }
}

// One voice layer: a cache of shape [2, 1, positions, 16, 64] counting from `first`, and its offset.
std::vector<SafetensorsTestTensor> voiceLayer(int layer, std::int64_t positions, float first,
                                              std::int64_t offset) {
    const std::string prefix = "transformer.layers." + std::to_string(layer) + ".self_attn/";
    // Three positions make 2 * 3 * 16 * 64 = 6144 floats.
    const auto values = static_cast<std::size_t>(2 * positions * 16 * 64);
    return {{prefix + "cache", "F32", {2, 1, positions, 16, 64}, littleEndianBytes(counting(values, first))},
            {prefix + "offset", "I64", {1}, littleEndianBytes(offset)}};
}

std::vector<SafetensorsTestTensor> voiceLayers(std::initializer_list<int> layers,
                                               std::int64_t positions = 2) {
    std::vector<SafetensorsTestTensor> tensors;
    for (int layer : layers) {
        // The layer number doubles as the offset value. Each layer adds its cache and then its
        // offset, so the n-th listed layer, counted from zero, sits at indices 2n and 2n + 1; the
        // tests that edit tensors by index rely on this.
        const std::vector<SafetensorsTestTensor> added = voiceLayer(layer, positions, 0, layer);
        tensors.insert(tensors.end(), added.begin(), added.end());
    }
    return tensors;
}

TEST_F(PocketTtsConstantsLoaderTest, LoadsAVoiceSnapshotInLayerOrder) {
    // Layer 1 goes into the file ahead of layer 0, so the result is in order only if the loader
    // sorts by the number in the name.
    std::vector<SafetensorsTestTensor> tensors = voiceLayer(1, 3, 1000, 125);
    const std::vector<SafetensorsTestTensor> first = voiceLayer(0, 3, 0, 17);
    tensors.insert(tensors.end(), first.begin(), first.end());
    // These two names lie outside self_attn. They must be passed over without being held to the
    // cache rules on type and shape.
    tensors.push_back({"transformer.layers.0.mlp/weight", "F16", {3}, "xxxxxx"});
    tensors.push_back({"transformer.norm", "F32", {}, ""});
    writeConstant("alba.safetensors", tamsel::testing::safetensorsBytes(tensors));

    platform::LogCapture capture;
    // The exclamation mark is dropped before the file is looked up, and the log message shows the
    // shortened name too.
    const PocketTtsVoiceData voice = PocketTtsConstantsLoader::loadVoice("alba!", pack());
    EXPECT_TRUE(voice.audioPrompt.empty());
    EXPECT_EQ(voice.promptLength, 0);
    ASSERT_TRUE(voice.cacheSnapshot);
    // The sequence length is the third dimension of the cache shape.
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 3);
    ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2U);
    EXPECT_EQ(voice.cacheSnapshot->layers[0], (PocketTtsVoiceCacheSnapshot::LayerCache{counting(6144), 17}));
    EXPECT_EQ(voice.cacheSnapshot->layers[1],
              (PocketTtsVoiceCacheSnapshot::LayerCache{counting(6144, 1000), 125}));
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Loaded PocketTTS voice 'alba' from safetensors (2 layers, seq=3)"),
              messages.end());
}

TEST_F(PocketTtsConstantsLoaderTest, VoiceNamesKeepTheirLettersNumbersAndUnderscores) {
    writeConstant("x.safetensors", tamsel::testing::safetensorsBytes(voiceLayers({0})));
    // U+00E9 is a letter outside ASCII and U+00B2, the superscript two, is a number but no decimal
    // digit. Both must survive the filter, while the dot at the end of the requested name is
    // dropped.
    writeConstant("v\u00E9ra_\u00B2.safetensors", tamsel::testing::safetensorsBytes(voiceLayers({0})));
    // Dots and slashes are removed, so "../x" becomes "x" and is looked up within constants_bin.
    EXPECT_TRUE(PocketTtsConstantsLoader::loadVoice("../x", pack()).cacheSnapshot);
    EXPECT_TRUE(PocketTtsConstantsLoader::loadVoice("v\u00E9ra_\u00B2.", pack()).cacheSnapshot);
    // Nothing is left of this name, so the error quotes the name as it was given instead of a
    // file.
    EXPECT_EQ(failureOf([this] { PocketTtsConstantsLoader::loadVoice("!!!", pack()); }),
              (Failure{LoadError::fileNotFound, "invalid voice name: !!!"}));
    EXPECT_EQ(failureOf([this] { PocketTtsConstantsLoader::loadVoice("marius", pack()); }),
              (Failure{LoadError::fileNotFound, "marius.safetensors"}));
}

// Ten data bytes follow the JSON, so a span such as [0,4] lies inside the file and a case fails
// for its own reason.
std::string header(std::string_view json) {
    return tamsel::testing::safetensorsBytes(json, "0123456789");
}

// Changes what the header declares and leaves the data bytes alone. The list is taken by value, so
// the caller's copy stays intact.
std::vector<SafetensorsTestTensor> withShape(std::vector<SafetensorsTestTensor> tensors, std::size_t index,
                                             std::vector<std::int64_t> shape, std::string dtype) {
    tensors[index].shape = std::move(shape);
    tensors[index].dtype = std::move(dtype);
    return tensors;
}

TEST_F(PocketTtsConstantsLoaderTest, RefusesBrokenVoiceFilesWithTheirCheckAndValues) {
    std::vector<SafetensorsTestTensor> cachesOnly = voiceLayers({0, 1});
    // Index 3 is the offset of layer 1, which leaves caches for layers 0 and 1 but an offset for
    // layer 0 alone.
    cachesOnly.erase(cachesOnly.begin() + 3);
    std::vector<SafetensorsTestTensor> shortOffset = voiceLayers({0});
    // Four bytes, where the declared single I64 value needs eight.
    shortOffset[1].data = "1234";
    std::vector<SafetensorsTestTensor> mismatch = voiceLayers({0}, 125);
    const std::vector<SafetensorsTestTensor> second = voiceLayer(1, 124, 0, 0);
    mismatch.insert(mismatch.end(), second.begin(), second.end());

    // The end offset is the largest signed 64-bit value, so adding the start of the data to it
    // would overflow. The error must still give the true file size: 8 bytes of length, the header
    // and ten data bytes.
    const std::string_view hugeEnd =
        R"({"t":{"dtype":"F32","shape":[1],"data_offsets":[0,9223372036854775807]}})";
    // The first cases concern the length field: 7 bytes cannot hold it, and a claimed 100 is more
    // than a file of 8 + 42 = 50 bytes has. 2^63 is one above the signed maximum, so it appears in
    // the text while the numbers give that maximum and the file size of 8. An entry that is no
    // object, as in {"t":5}, is skipped, and the load then fails for want of caches. A gap reports
    // the layer wanted and the one found: 0, 1, 3 gives 2 and 3.
    const std::vector<std::pair<std::string, Failure>> cases{
        {"1234567", {LoadError::invalidSize, "alba.safetensors: too small", 8, 7}},
        {tamsel::testing::safetensorsBytes(100, std::string(42, ' '), ""),
         {LoadError::invalidSize, "alba.safetensors: header overflow", 50, 100}},
        {tamsel::testing::safetensorsBytes(std::uint64_t{1} << 63, "", ""),
         {LoadError::invalidSize, "alba.safetensors: header length 9223372036854775808 exceeds Int.max",
          std::numeric_limits<std::int64_t>::max(), 8}},
        {header("[]"), {LoadError::malformed, "alba.safetensors: header is not a JSON object"}},
        {header(R"({"t":{"shape":[1],"data_offsets":[0,4]}})"),
         {LoadError::malformed, "alba.safetensors: malformed entry 't'"}},
        {header(R"({"t":{"dtype":"F32","shape":["1"],"data_offsets":[0,4]}})"),
         {LoadError::malformed, "alba.safetensors: bad shape for 't'"}},
        {header(R"({"t":{"dtype":"F32","shape":[1],"data_offsets":[-1,4]}})"),
         {LoadError::malformed, "alba.safetensors: bad offsets for 't'"}},
        {header(R"({"t":{"dtype":"F32","shape":[1],"data_offsets":[10,5]}})"),
         {LoadError::invalidSize, "alba.safetensors: negative span for 't'", 10, 5}},
        {header(hugeEnd),
         {LoadError::invalidSize, "alba.safetensors: tensor 't' overflows file",
          static_cast<std::int64_t>(8 + hugeEnd.size() + 10), std::numeric_limits<std::int64_t>::max()}},
        {header(R"({"t":5})"),
         {LoadError::invalidSize, "alba.safetensors: no transformer.layers.*.self_attn/cache entries", 1, 0}},
        {tamsel::testing::safetensorsBytes(voiceLayers({0, 1, 3})),
         {LoadError::invalidSize, "alba.safetensors: layer indices not contiguous (gap at 2)", 2, 3}},
        {tamsel::testing::safetensorsBytes(voiceLayers({-1})),
         {LoadError::invalidSize, "alba.safetensors: layer indices not contiguous (gap at 0)", 0, -1}},
        {tamsel::testing::safetensorsBytes(cachesOnly),
         {LoadError::malformed,
          "alba.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: [0])"}},
        {tamsel::testing::safetensorsBytes(withShape(voiceLayers({0}), 0, {2, 1, 2, 16}, "F32")),
         {LoadError::malformed, "alba.safetensors: unexpected cache shape [2, 1, 2, 16]"}},
        {tamsel::testing::safetensorsBytes(mismatch),
         {LoadError::malformed,
          "alba.safetensors: cache shape mismatch at layer 1 ([2, 1, 124, 16, 64] vs [2, 1, 125, 16, 64])"}},
        {tamsel::testing::safetensorsBytes(withShape(voiceLayers({0}), 0, {2, 1, 2, 16, 64}, "F16")),
         {LoadError::malformed, "alba.safetensors: layer 0 cache dtype F16 (want F32)"}},
        {tamsel::testing::safetensorsBytes(withShape(voiceLayers({0}), 1, {1, 1}, "I64")),
         {LoadError::malformed, "alba.safetensors: layer 0 offset shape/dtype unexpected ([1, 1], I64)"}},
        {tamsel::testing::safetensorsBytes(withShape(voiceLayers({0}), 1, {1}, "I32")),
         {LoadError::malformed, "alba.safetensors: layer 0 offset shape/dtype unexpected ([1], I32)"}},
        {tamsel::testing::safetensorsBytes(shortOffset),
         {LoadError::invalidSize, "alba.safetensors: layer 0 offset tensor too small", 8, 4}},
    };
    for (const auto& [bytes, expected] : cases) {
        writeConstant("alba.safetensors", bytes);
        EXPECT_EQ(failureOf([this] { PocketTtsConstantsLoader::loadVoice("alba", pack()); }), expected);
    }

    // The rest of this text comes from the JSON parser, so just the kind and the beginning are
    // compared.
    writeConstant("alba.safetensors", header("not json"));
    const std::optional<Failure> notJson =
        failureOf([this] { PocketTtsConstantsLoader::loadVoice("alba", pack()); });
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->kind, LoadError::malformed);
    EXPECT_TRUE(notJson->text.starts_with("alba.safetensors: header JSON parse failed: ")) << notJson->text;
}

} // namespace
} // namespace sonqua
