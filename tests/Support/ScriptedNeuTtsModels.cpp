/*
 * Answers for the three networks of a speech synthesizer with scripted values and writes the
 * bundles, tokenizer and speaker files that lead to them. One score function serves both the
 * prefill and the decode model: the prefill notes the prompt's length, and the decode model
 * subtracts it from its position to know which step it is on. A prefill call must therefore come
 * before the decode calls of each synthesis. The codec turns codes straight into samples, so the
 * audio shows which codes were chosen.
 */
#include "tests/Support/ScriptedNeuTtsModels.h"

#include <atomic>
#include <memory>

#include <nlohmann/json.hpp>

#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
namespace Names = sonqua::ModelNames::NeuTts;

// 28 layers of 4 × 2048 × 128 = 1,048,576 values, the size of one decode state in writeModels.
constexpr std::size_t cacheValues = std::size_t{28} * 1048576;

// Cuts the nine characters of ".mlmodelc" off by length, without comparing them, so the name must
// end in that suffix.
std::string bundleName(std::string_view file) {
    return std::string(file.substr(0, file.size() - std::string_view(".mlmodelc").size()));
}

// Wraps the values as an array of shape [1, n] in the type asked for.
std::shared_ptr<MultiArray> row(MultiArrayDataType type, const std::vector<float>& values) {
    return FakeModelBackend::array(type, {1, values.size()},
                                   std::vector<double>(values.begin(), values.end()));
}

// Reads the raw storage as int32, so the input must be of that type and hold at least one value.
int scalarInput(const FakeModelBackend::Request& request, const std::string& name) {
    return request.inputs.featureValue(name)->multiArrayValue()->data<std::int32_t>()[0];
}

} // namespace

std::string neuTtsTokenizerJson() {
    // The ordered type keeps keys in the order they are added, so the text is the same on each
    // run.
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    vocab["\u0120"] = 32;
    for (int byte = 33; byte <= 126; ++byte) {
        vocab[std::string(1, static_cast<char>(byte))] = byte;
    }
    vocab["he"] = 300;
    vocab["ll"] = 301;
    vocab["hell"] = 302;
    vocab["ab"] = 303;
    // The order gives the merge rank: "hello" becomes "he", "ll", "o", then "hell", "o", which is
    // ids 302 and 111. The third merge is written as a pair and the others as one string with a
    // space, so a reader has to accept both notations.
    const nlohmann::ordered_json merges = nlohmann::ordered_json::array({"h e", "l l", {"he", "ll"}, "a b"});
    nlohmann::ordered_json added = nlohmann::ordered_json::array();
    const auto add = [&added](const std::string& content, int id) {
        added.push_back({{"id", id}, {"content", content}, {"special", true}});
    };
    add("<|TEXT_PROMPT_START|>", 900);
    add("<|TEXT_PROMPT_END|>", 901);
    add("<|SPEECH_GENERATION_START|>", 902);
    add("<|SPEECH_GENERATION_END|>", 903);
    // Ids follow the order of the list from 910 on, and NeuTtsIds::happy counts on "HAPPY" being
    // the fourth, at 913; moving an entry changes the ids.
    int emotionId = 910;
    for (const char* emotion : {"ANGRY", "DISGUSTED", "FEARFUL", "HAPPY", "SAD", "SURPRISED"}) {
        add(std::string("<|") + emotion + "|>", emotionId++);
    }
    // Only the token of code 0 is listed; it fixes the base to which other codes are added.
    add("<|speech_0|>", 1000);
    nlohmann::ordered_json root;
    root["version"] = "1.0";
    root["added_tokens"] = added;
    root["pre_tokenizer"] = nullptr;
    root["model"] = {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}};
    return root.dump();
}

std::string neuTtsSpeakerJson(const std::vector<std::int32_t>& codes, const std::string& text) {
    nlohmann::ordered_json root;
    root["codes"] = codes;
    root["text"] = text;
    return root.dump();
}

ScriptedNeuTtsModels::ScriptedNeuTtsModels(Options options)
    : options_(options), scores_(std::make_shared<Scores>()) {
    // Step 59 scores token 1059 highest and step 60 the end token 903. The vocabulary needs at
    // least 1060 entries for this, or oneHot throws.
    setScores([this](std::size_t step, int, int) {
        return oneHot(step < 60 ? NeuTtsIds::speechBase + static_cast<int>(step) : NeuTtsIds::endOfSpeech);
    });
    // The scripts share the pointer and not a copy of the function, so a later setScores also
    // reaches them.
    const std::shared_ptr<Scores> scores = scores_;
    const Options chosen = options_;
    // The zero caches are the same for every call: made once, on the first.
    const auto caches = std::make_shared<std::vector<std::shared_ptr<MultiArray>>>();
    // Written by the prefill script and read by the decode script; each new prefill starts the
    // step count afresh.
    const auto promptLength = std::make_shared<std::atomic<int>>(0);
    prefill_.setScript([scores, chosen, caches, promptLength](const FakeModelBackend::Request& request) {
        // Put off until needed because the arrays are large: as float16 each takes 56 MiB.
        if (caches->empty()) {
            caches->push_back(MultiArray::make({cacheValues}, chosen.cacheType));
            caches->push_back(MultiArray::make({cacheValues}, chosen.cacheType));
        }
        *promptLength = scalarInput(request, "input_len");
        platform::DictionaryFeatureProvider outputs;
        // Step 0 has no token fed before it, which the −1 stands for.
        outputs.set("logits_last",
                    platform::FeatureValue(row(chosen.logitsType, (*scores)(0, -1, *promptLength))));
        outputs.set("kv_k", platform::FeatureValue((*caches)[0]));
        outputs.set("kv_v", platform::FeatureValue((*caches)[1]));
        return outputs;
    });
    decode_.setScript([scores, chosen, promptLength](const FakeModelBackend::Request& request) {
        // The step of this synthesis: the first decode call is fed the prompt's length.
        const int position = scalarInput(request, "cur_len");
        // With a prompt of 10, a cur_len of 10 is step 1 and 14 is step 5. The position must not
        // be below the prompt's length, as the result is unsigned.
        const auto step = static_cast<std::size_t>(position - *promptLength + 1);
        platform::DictionaryFeatureProvider outputs;
        outputs.set("logits",
                    platform::FeatureValue(row(
                        chosen.logitsType, (*scores)(step, scalarInput(request, "input_ids"), position))));
        return outputs;
    });
    codec_.setScript([](const FakeModelBackend::Request& request) {
        const MultiArray& codes = *request.inputs.featureValue("codes")->multiArrayValue();
        // Codes 5 and 7 come out as the samples 5.0 and 7.0, so the audio has one sample for each
        // code.
        std::vector<float> samples(codes.data<std::int32_t>(), codes.data<std::int32_t>() + codes.count());
        platform::DictionaryFeatureProvider outputs;
        outputs.set("audio", platform::FeatureValue(row(MultiArrayDataType::float32, samples)));
        return outputs;
    });
}

// Replaces the function in place and without a lock, so call it while no prediction is running.
void ScriptedNeuTtsModels::setScores(Scores scores) {
    *scores_ = std::move(scores);
}

// The checked access throws std::out_of_range for a token beyond the vocabulary; a negative one
// becomes a huge index and throws as well.
std::vector<float> ScriptedNeuTtsModels::oneHot(int token, float high) const {
    std::vector<float> values(options_.vocabularySize, 0.0f);
    values.at(static_cast<std::size_t>(token)) = high;
    return values;
}

void ScriptedNeuTtsModels::writeModels(const std::filesystem::path& repoDir) const {
    FakeModelBundle()
        .backend(prefill_.name())
        .input("input_ids", MultiArrayDataType::int32, {1, 768})
        .input("input_len", MultiArrayDataType::int32, {1})
        .output("logits_last", options_.logitsType, {})
        .output("kv_k", options_.cacheType, {})
        .output("kv_v", options_.cacheType, {})
        .writeCompiled(repoDir, bundleName(Names::prefillFile));
    FakeModelBundle decode;
    decode.backend(decode_.name())
        .input("input_ids", MultiArrayDataType::int32, {1, 1})
        .input("cur_len", MultiArrayDataType::int32, {1})
        .output("logits", options_.logitsType, {});
    // Two states for each of the 28 layers, 56 in all. They are float16 whatever cacheType says;
    // that option changes only the prefill's outputs.
    for (int layer = 0; layer < 28; ++layer) {
        decode.state("kv_k_" + std::to_string(layer), MultiArrayDataType::float16, {1, 4, 2048, 128});
        decode.state("kv_v_" + std::to_string(layer), MultiArrayDataType::float16, {1, 4, 2048, 128});
    }
    decode.writeCompiled(repoDir, bundleName(Names::decodeFile));
    // The length of "codes" is declared as 0, since the codec script takes as many codes as it is
    // given.
    FakeModelBundle()
        .backend(codec_.name())
        .input("codes", MultiArrayDataType::int32, {1, 0})
        .output("audio", MultiArrayDataType::float32, {})
        .writeCompiled(repoDir, bundleName(Names::codecFile));
}

void ScriptedNeuTtsModels::writeRepository(const std::filesystem::path& repoDir) const {
    writeModels(repoDir);
    writeFile(repoDir / "tokenizer.json", neuTtsTokenizerJson());
    for (const char* speaker : {"emily", "paul", "sophie", "steven"}) {
        writeFile(repoDir / "samples" / (std::string(speaker) + ".json"), neuTtsSpeakerJson({1, 2, 3}, "hi"));
    }
}

} // namespace tamsel::testing
