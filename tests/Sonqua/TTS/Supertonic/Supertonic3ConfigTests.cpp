/*
 * Pins the configuration, variant names and error texts that the Supertonic3 code relies on. A
 * configuration is decoded strictly from JSON: unknown keys pass, while a missing, mistyped or
 * out-of-range field throws. Quantizations and vector estimator options are plain values that
 * compare by content and yield the variant string the downloader takes. Errors are compared in two
 * forms, a sentence for people and a constructor-like text, so changing the wording of either
 * breaks a test here.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Config.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VectorEstimator.h"

namespace sonqua {
namespace {

TEST(Supertonic3ConfigTest, DecodesWithExtraKeysAndRefusesAMissingOrMistypedField) {
    const Supertonic3Config config = Supertonic3Config::fromJSON(
        R"({"ae":{"sample_rate":24000,"base_chunk_size":256,"extra":1},
            "ttl":{"chunk_compress_factor":4,"latent_dim":32},"version":"3"})");
    EXPECT_EQ(config.ae.sampleRate, 24000);
    EXPECT_EQ(config.ae.baseChunkSize, 256);
    EXPECT_EQ(config.ttl.chunkCompressFactor, 4);
    EXPECT_EQ(config.ttl.latentDim, 32);
    // Writing the configuration out and reading it back must give an equal value, so a field added
    // to only one of the two directions shows up here.
    EXPECT_EQ(Supertonic3Config::fromJSON(config.toJSON()), config);

    // Here latent_dim is absent. It is not filled in from the defaults, because a half-read file
    // would mix two models' sizes.
    EXPECT_ANY_THROW(Supertonic3Config::fromJSON(
        R"x({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6}})x"));
    // A number in quotes is not converted, even though its digits are valid.
    EXPECT_ANY_THROW(Supertonic3Config::fromJSON(
        R"({"ae":{"sample_rate":"44100","base_chunk_size":512},
            "ttl":{"chunk_compress_factor":6,"latent_dim":24}})"));
    // The values size every latent: none may be zero, negative or absurd.
    for (const char* values :
         {R"x("sample_rate":0,"base_chunk_size":512)x", R"x("sample_rate":44100,"base_chunk_size":-1)x",
          R"x("sample_rate":44100,"base_chunk_size":4194304)x"}) {
        // The exception type matters: these values are well-formed integers, so decoding succeeds
        // and the range check is what refuses them. The three inputs cover zero, a negative and a
        // value above the upper limit.
        EXPECT_THROW(Supertonic3Config::fromJSON(std::string(R"x({"ae":{)x") + values +
                                                 R"x(},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})x"),
                     std::out_of_range)
            << values;
    }
    // These are the values a store reports before it has read a file, and keeps when the file
    // cannot be decoded. One latent frame then spans 512 * 6 = 3072 samples.
    const Supertonic3Config defaults = Supertonic3Config::defaults();
    EXPECT_EQ(defaults.ae.sampleRate, 44100);
    EXPECT_EQ(defaults.ae.baseChunkSize, 512);
    EXPECT_EQ(defaults.ttl.chunkCompressFactor, 6);
    EXPECT_EQ(defaults.ttl.latentDim, 24);
}

// Even 24000.0 and 2.2e4, whose values are whole, are refused: the JSON parser stores a number
// with a point or an exponent as floating point, and the check goes by the stored type, not by the
// value.
TEST(Supertonic3ConfigTest, AFractionOrABooleanIsNoIntegerAndDoesNotDecode) {
    // Each would otherwise be read as an integer: 22050.7 as 22050, true as 1.
    for (const char* sampleRate : {"22050.7", "24000.0", "true", "2.2e4"}) {
        try {
            Supertonic3Config::fromJSON(std::string(R"x({"ae":{"sample_rate":)x") + sampleRate +
                                        R"x(,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,)x"
                                        R"x("latent_dim":24}})x");
            ADD_FAILURE() << sampleRate << " decoded";
        } catch (const nlohmann::json::exception& error) {
            // The message must carry the path of the field, since a bare type error would not tell
            // the reader which of the four numbers is wrong. An exception of another type is not
            // caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find("ae.sample_rate"), std::string::npos) << error.what();
        }
    }
}

TEST(Supertonic3ConfigTest, QuantizationsMatchExactlyAndVariantsNameTheirDownloads) {
    // Matching is case-sensitive, and an unknown name gives an empty optional instead of an
    // exception, so the caller has to handle it.
    EXPECT_EQ(Supertonic3Quantization::fromRawValue("int6"), Supertonic3Quantization::int6);
    EXPECT_EQ(Supertonic3Quantization::fromRawValue("INT8"), std::nullopt);
    EXPECT_EQ(Supertonic3Quantization::fromRawValue("int16"), std::nullopt);
    EXPECT_EQ(
        Supertonic3Quantization::allCases(),
        (std::vector<Supertonic3Quantization>{Supertonic3Quantization::int8, Supertonic3Quantization::int6,
                                              Supertonic3Quantization::int4}));

    // The half-precision estimator has no variant string. The others join a prefix for the kind,
    // "dyn-" or "ane-", to the quantization's name.
    EXPECT_EQ(Supertonic3VectorEstimator::fp16Dynamic().downloadVariant(), std::nullopt);
    EXPECT_EQ(Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int6).downloadVariant(),
              "dyn-int6");
    EXPECT_EQ(Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int8).downloadVariant(),
              "ane-int8");
    // Two options with the same quantization still differ when their kinds differ, so equality has
    // to compare both parts.
    EXPECT_NE(Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8),
              Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int8));
    EXPECT_EQ(Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int4),
              Supertonic3VectorEstimator::defaultVariant());
}

TEST(Supertonic3ConfigTest, EveryErrorHasItsDescriptionAndItsTextualForm) {
    struct Expectation {
        Supertonic3Error error;
        std::string description;
        std::string textualForm;
    };
    // The textual form labels some arguments and not others, and puts quotes around strings but
    // not around numbers or shapes. Each row therefore spells out the whole text.
    const std::vector<Expectation> cases{
        {Supertonic3Error::modelFileNotFoundError("Vocoder.mlmodelc"),
         "Supertonic3 model file not found: Vocoder.mlmodelc", R"x(modelFileNotFound("Vocoder.mlmodelc"))x"},
        {Supertonic3Error::corruptedModelError("A.mlmodelc", "bad"),
         "Supertonic3 model appears corrupted: A.mlmodelc (bad)",
         R"x(corruptedModel("A.mlmodelc", underlying: "bad"))x"},
        {Supertonic3Error::downloadFailedError("offline"), "Supertonic3 download failed: offline",
         R"x(downloadFailed("offline"))x"},
        {Supertonic3Error::unsupportedLanguageError("xx"),
         "Supertonic3 unsupported language 'xx'. Available: en, ko, ja, ar, bg, cs, da, de, el, es, et, fi, "
         "fr, "
         "hi, hr, hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, vi, na",
         R"x(unsupportedLanguage("xx"))x"},
        {Supertonic3Error::voiceStyleLoadFailedError("/a/M1.json", "decode: x"),
         "Supertonic3 voice style load failed at /a/M1.json: decode: x",
         R"x(voiceStyleLoadFailed(path: "/a/M1.json", underlying: "decode: x"))x"},
        {Supertonic3Error::voiceStyleShapeMismatchError("style_dp", {1, 8, 16}, {1, 16, 8}),
         "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 16, 8]",
         R"x(voiceStyleShapeMismatch(component: "style_dp", expected: [1, 8, 16], got: [1, 16, 8]))x"},
        {Supertonic3Error::unicodeIndexerLoadFailedError("gone"),
         "Supertonic3 unicode_indexer.json load failed: gone", R"x(unicodeIndexerLoadFailed("gone"))x"},
        {Supertonic3Error::configLoadFailedError("bad"), "Supertonic3 tts.json load failed: bad",
         R"x(configLoadFailed("bad"))x"},
        {Supertonic3Error::textTooLongError(81, 70),
         "Supertonic3 input chunk has 81 chars; max chunk length is 70.",
         "textTooLong(charCount: 81, maxLength: 70)"},
        {Supertonic3Error::inferenceFailedError("vocoder", "missing 'wav' output"),
         "Supertonic3 vocoder inference failed: missing 'wav' output",
         R"x(inferenceFailed(stage: "vocoder", underlying: "missing 'wav' output"))x"},
        {Supertonic3Error::invalidTensorShapeError("makeFloat32", "128 (shape [1, 128])", "127"),
         "Supertonic3 makeFloat32 tensor shape mismatch: expected 128 (shape [1, 128]), got 127",
         R"x(invalidTensorShape(stage: "makeFloat32", expected: "128 (shape [1, 128])", got: "127"))x"},
        {Supertonic3Error::notInitializedError(),
         "Supertonic3 manager has not been initialized. Call initialize() first.", "notInitialized"},
        {Supertonic3Error::emptyTextError(), "Supertonic3 received empty text after normalization.",
         "emptyText"},
    };
    for (const Expectation& expectation : cases) {
        EXPECT_EQ(expectation.error.description(), expectation.description);
        EXPECT_EQ(expectation.error.textualForm(), expectation.textualForm);
        // The static overload takes a general exception and must recognise a Supertonic3Error
        // behind it, giving the same text as the member function.
        EXPECT_EQ(Supertonic3Error::textualForm(expectation.error), expectation.textualForm);
    }
    // An exception of another type has no constructor-like form, so its own message is used,
    // without quotes.
    EXPECT_EQ(Supertonic3Error::textualForm(std::runtime_error("plain")), "plain");
    // Quotes and newlines inside an argument are escaped. The expected text is a raw string, so
    // its backslashes are real characters and the result stays on one line.
    EXPECT_EQ(Supertonic3Error::downloadFailedError("say \"hi\"\n").textualForm(),
              R"x(downloadFailed("say \"hi\"\n"))x");
}

} // namespace
} // namespace sonqua
