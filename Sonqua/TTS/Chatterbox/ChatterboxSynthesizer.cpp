/*
 * Turns a text into audio samples by running four models in turn: prefill over the whole prompt,
 * decode once per token on a cached state, then flow and vocoder over the collected speech tokens.
 * Two batch rows go through prefill and decode, one with the text's embeddings and one without,
 * and their logits are blended before each draw. The attention from the same pass reaches the
 * alignment analyzer ahead of that draw. One random generator serves sampling first, then the
 * flow, then the vocoder, so an added or dropped draw changes everything after it. Prefill and
 * decode outputs are checked for presence and length before they are indexed.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxSynthesizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxMLSupport.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxSpeechStages.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using Clock = std::chrono::steady_clock;
using Constants = ChatterboxConstants;

constexpr std::size_t vocab = Constants::outputVocabSize;
constexpr std::size_t hidden = Constants::hiddenSize;
// Distance in values between successive attention rows. Only the first contextLen values of a row
// are read, and a context longer than this would run into the next row.
constexpr std::size_t alignPlane = 1024;

// The steady clock does not jump when the system time is changed, so an interval cannot come out
// negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Row r of a table; a row the table lacks is a failure, never a read past its values.
const float* row(const SafetensorsTable& table, std::size_t index, const char* name) {
    if (index >= table.rows) {
        throw ChatterboxError::processingFailed(std::string(name) + " has no row " + std::to_string(index));
    }
    // Rows lie back to back, so row 3 of a table 1024 wide starts at value 3072. The pointer looks
    // into the table and lives only as long as its values do.
    return table.values.data() + index * table.cols;
}

// Copies one model output into floats. The name must have passed hasAll first, because the array
// is dereferenced here unchecked. The caller passes as atLeast the highest index it will read plus
// one, which lets the later loops index without checks.
std::vector<float> outputValues(const platform::DictionaryFeatureProvider& outputs, const std::string& name,
                                std::size_t atLeast, const char* stage) {
    std::vector<float> values = ChatterboxMLSupport::floatBuffer(*outputs.multiArray(name));
    if (values.size() < atLeast) {
        throw ChatterboxError::processingFailed(std::string(stage) + " output " + name + " holds " +
                                                std::to_string(values.size()) + " values, fewer than " +
                                                std::to_string(atLeast));
    }
    return values;
}

bool hasAll(const platform::DictionaryFeatureProvider& outputs, std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const char* name) { return outputs.multiArray(name) != nullptr; });
}

// Averages three attention planes into one row per position. Value c of row r in plane p sits at c
// + 1024 * r + p * planeStride. Prefill has two rows a plane and a stride of 2048, so its last
// read is 5 * 1024 + contextLen - 1; decode has one row and a stride of 1024, ending at 2 * 1024 +
// contextLen - 1. The length checks in synthesize match these bounds.
std::vector<std::vector<float>> meanAlignRows(const std::vector<float>& attention, std::size_t rows,
                                              std::size_t planeStride, std::size_t contextLen) {
    std::vector<std::vector<float>> result(rows, std::vector<float>(contextLen));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < contextLen; ++c) {
            const std::size_t base = c + alignPlane * r;
            result[r][c] =
                (attention[base] + attention[base + planeStride] + attention[base + 2 * planeStride]) / 3;
        }
    }
    return result;
}

// Writes `values` at `offset` of a batch row; failing rather than running past it.
void put(float* batchRow, std::size_t& offset, const float* values, std::size_t count) {
    // Compares with the space left instead of adding to the offset. The subtraction cannot wrap,
    // since each earlier call kept the offset within the window.
    if (count > Constants::prefillLength * hidden - offset) {
        throw ChatterboxError::processingFailed("prefill input overflows its window");
    }
    std::copy(values, values + count, batchRow + offset);
    offset += count;
}

// Lays out each batch row as voice conditioning, text, then the speech start twice. The window has
// a fixed size whatever the text length; synthesize passes the filled length separately as
// input_len.
std::shared_ptr<MultiArray> buildPrefillEmbeds(const ChatterboxModels& models,
                                               const std::vector<int>& textIds) {
    const ChatterboxTables& tables = models.tables;
    auto embeds = MultiArray::make({2, Constants::prefillLength, hidden}, MultiArrayDataType::float32);
    const std::size_t speechWidth = std::min(tables.speechEmb.cols, tables.speechPos.cols);
    std::vector<float> speechStart(speechWidth);
    // The start token takes speech position 0, which is why fillStepEmbeds begins at position 1.
    const float* startEmbedding = row(tables.speechEmb, Constants::startSpeechToken, "speech_emb");
    const float* firstPosition = row(tables.speechPos, 0, "speech_pos_emb");
    for (std::size_t i = 0; i < speechWidth; ++i) {
        speechStart[i] = startEmbedding[i] + firstPosition[i];
    }
    const std::size_t textWidth = std::min(tables.textEmb.cols, tables.textPos.cols);
    std::vector<float> textRow(textWidth);
    for (std::size_t batch = 0; batch < 2; ++batch) {
        float* batchRow = embeds->data<float>() + batch * Constants::prefillLength * hidden;
        std::size_t offset = 0;
        put(batchRow, offset, models.voice.condEmb.values.data(), models.voice.condEmb.values.size());
        for (std::size_t j = 0; j < textIds.size(); ++j) {
            const float* position = row(tables.textPos, j, "text_pos_emb");
            // Batch row 0 carries token embedding plus position, row 1 the position alone. Both
            // rows therefore have the same length and differ only in the text content, which is
            // the difference that guided amplifies.
            if (batch == 0) {
                // A negative id becomes a huge index in the cast, so row rejects it.
                const float* embedding =
                    row(tables.textEmb, static_cast<std::size_t>(textIds[j]), "text_emb");
                for (std::size_t i = 0; i < textWidth; ++i) {
                    textRow[i] = embedding[i] + position[i];
                }
                put(batchRow, offset, textRow.data(), textWidth);
            } else {
                put(batchRow, offset, position, tables.textPos.cols);
            }
        }
        // These two start rows are the 2 that synthesize adds to its prefill length; the two
        // places must change together.
        put(batchRow, offset, speechStart.data(), speechWidth);
        put(batchRow, offset, speechStart.data(), speechWidth);
    }
    return embeds;
}

// Both batch rows get the same embedding, as the text difference already lies in the cache seeded
// from the prefill. The token drawn at step 0 takes position 1, the one at step 1 position 2, and
// so on.
void fillStepEmbeds(const ChatterboxTables& tables, MultiArray& stepInput, int token, std::size_t step) {
    const std::size_t width = std::min({tables.speechEmb.cols, tables.speechPos.cols, hidden});
    const float* embedding = row(tables.speechEmb, static_cast<std::size_t>(token), "speech_emb");
    const float* position = row(tables.speechPos, step + 1, "speech_pos_emb");
    float* values = stepInput.data<float>();
    for (std::size_t i = 0; i < width; ++i) {
        const float value = embedding[i] + position[i];
        values[i] = value;
        values[hidden + i] = value;
    }
}

// Classifier-free guidance: the first vocab logits come from the row with text, the next vocab
// from the row without. With 2.0 and 1.0 and a weight of 0.5 the result is 2.0 + 0.5 * 1.0 = 2.5;
// a weight of 0 leaves the text row's logits as they are.
std::vector<float> guided(const std::vector<float>& logits, float cfgWeight) {
    std::vector<float> mixed(vocab);
    for (std::size_t i = 0; i < vocab; ++i) {
        const float conditioned = logits[i];
        mixed[i] = conditioned + cfgWeight * (conditioned - logits[vocab + i]);
    }
    return mixed;
}

} // namespace

ChatterboxSynthesizer::ChatterboxSynthesizer(const ChatterboxModels& models, ChatterboxCacheGeometry geometry)
    : models_(models), geometry_(geometry) {}

ChatterboxSynthesizer::Result ChatterboxSynthesizer::synthesize(std::string_view text,
                                                                std::string_view language, float cfgWeight,
                                                                float temperature, float repetitionPenalty,
                                                                float minP, float topP,
                                                                std::uint64_t seed) const {
    // Lowercased before the lookup, so "FR" and "fr" are the same language, and an error carries
    // the lowercase form.
    const std::string code = platform::lowercased(language);
    if (!Constants::supportedLanguages().contains(code)) {
        throw ChatterboxError::unsupportedLanguage(code);
    }
    std::vector<int> textIds{Constants::startTextToken};
    const std::vector<int> encoded = models_.tokenizer->encode(ChatterboxTokenizer::puncNorm(text), code);
    textIds.insert(textIds.end(), encoded.begin(), encoded.end());
    textIds.push_back(Constants::stopTextToken);
    const int textCount = static_cast<int>(textIds.size());
    const int condRows = static_cast<int>(models_.voice.condEmb.rows);
    // With 34 conditioning rows and 50 text tokens, say, the length is 34 + 50 + 2 = 86. The text
    // count includes the start and stop tokens, and so does the limit reported when the text is
    // too long.
    const int prefillLength = condRows + textCount + 2;
    if (prefillLength > Constants::prefillLength) {
        throw ChatterboxError::textTooLong(textCount, Constants::prefillLength - 2 - condRows);
    }

    Result result;
    const auto prefillInput =
        platform::DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"inputs_embeds", buildPrefillEmbeds(models_, textIds)},
            {"input_len", MultiArrayFloats::makeInt32({1}, std::vector<std::int32_t>{prefillLength})},
        });
    // The time covers the prediction and the copying of its outputs, but not the building of the
    // embeddings above.
    const Clock::time_point prefillStart = Clock::now();
    const platform::DictionaryFeatureProvider prefill = models_.prefill->prediction(prefillInput);
    if (!hasAll(prefill, {"logits", "align_attn", "kv_k", "kv_v"})) {
        throw ChatterboxError::processingFailed("prefill outputs missing");
    }
    std::vector<float> logits = outputValues(prefill, "logits", 2 * vocab, "prefill");
    const std::vector<float> prefillAttention = outputValues(
        prefill, "align_attn", 5 * alignPlane + static_cast<std::size_t>(prefillLength), "prefill");
    result.prefillSeconds = secondsSince(prefillStart);

    // A fresh state for each call keeps one text's cache out of the next. It must be seeded before
    // the first decode prediction, which continues from the prefill's positions.
    const std::shared_ptr<platform::ModelState> state = models_.decode->makeState();
    ChatterboxMLSupport::seedState(*state, *prefill.multiArray("kv_k"), *prefill.multiArray("kv_v"),
                                   geometry_.layerCount, geometry_.layerElements);

    const Clock::time_point decodeStart = Clock::now();
    SplitMix64 rng(seed);
    // The text span is half open: it starts after the conditioning rows and ends just before the
    // two speech start rows.
    ChatterboxAlignmentAnalyzer analyzer{
        .textStart = condRows, .textEnd = condRows + textCount, .eosIndex = Constants::stopSpeechToken};
    // Holds the start token from the outset, so back() is valid at the first step and the
    // repetition penalty covers that token too. The list that goes to the flow is kept apart in
    // speechTokens.
    std::vector<int> generated{Constants::startSpeechToken};
    std::vector<int> speechTokens;
    std::vector<std::vector<float>> alignRows =
        meanAlignRows(prefillAttention, 2, 2 * alignPlane, static_cast<std::size_t>(prefillLength));
    auto stepInput = MultiArray::make({2, 1, hidden}, MultiArrayDataType::float32);
    auto currentLength = MultiArray::make({1}, MultiArrayDataType::int32);
    // Keeps the context inside the decoder's limit: at the last step the attention row is
    // prefillLength + budget long, at most maxContext - 1.
    const int budget = std::min(Constants::maxContext - 1 - prefillLength, Constants::maxNewTokens);
    for (int step = 0;; ++step) {
        std::vector<float> row = guided(logits, cfgWeight);
        // Logits and attention rows come from the same pass here: the prefill's two rows at step
        // 0, a single decode row afterwards. The analyzer must run before sample, which changes
        // the logits in place.
        analyzer.step(row, alignRows, generated.back());
        const int token = sample(row, generated, temperature, repetitionPenalty, minP, topP, rng);
        ++result.decodeSteps;
        generated.push_back(token);
        if (token == Constants::stopSpeechToken) {
            break;
        }
        // Ids from speechVocabSize upwards are still fed back to the decoder and penalised as
        // generated, but they never reach the flow.
        if (token < Constants::speechVocabSize) {
            speechTokens.push_back(token);
        }
        fillStepEmbeds(models_.tables, *stepInput, token, static_cast<std::size_t>(step));
        // The number of positions before this token: prefillLength at step 0, one more at each
        // later step. The attention row read below is one longer because it includes the token
        // itself.
        const int contextLength = prefillLength + step;
        currentLength->data<std::int32_t>()[0] = contextLength;
        const platform::DictionaryFeatureProvider decoded = models_.decode->prediction(
            platform::DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{
                {"inputs_embeds", stepInput}, {"cur_len", currentLength}}),
            *state);
        if (!hasAll(decoded, {"logits", "align_attn"})) {
            throw ChatterboxError::processingFailed("decode outputs missing");
        }
        logits = outputValues(decoded, "logits", 2 * vocab, "decode");
        const auto rowLength = static_cast<std::size_t>(contextLength + 1);
        alignRows = meanAlignRows(outputValues(decoded, "align_attn", 2 * alignPlane + rowLength, "decode"),
                                  1, alignPlane, rowLength);
        if (step + 1 == budget) {
            break;
        }
    }
    result.decodeSeconds = secondsSince(decodeStart);

    // Reached when, for instance, the very first draw is the stop token.
    if (speechTokens.empty()) {
        throw ChatterboxError::processingFailed("no speech tokens generated");
    }
    const int promptCount = static_cast<int>(models_.voice.promptTokens.size());
    const int speechCount = static_cast<int>(speechTokens.size());
    // Prompt and new tokens share one bucket. If it held 1000 and the prompt took 250, the error
    // would report 750 as the limit.
    if (promptCount + speechCount > Constants::flowTokenBucket) {
        throw ChatterboxError::generationTooLong(speechCount, Constants::flowTokenBucket - promptCount);
    }
    const ChatterboxSpeechStages stages(*models_.flow, *models_.vocoder, models_.voice,
                                        Constants::flowTokenBucket, Constants::melFrameBucket);
    const Clock::time_point flowStart = Clock::now();
    const std::shared_ptr<MultiArray> mel = stages.runFlow(speechTokens, rng);
    result.flowSeconds = secondsSince(flowStart);
    const Clock::time_point vocoderStart = Clock::now();
    // Two frames a token at 480 samples a frame: 100 tokens give 200 frames, 96000 samples, or 4
    // seconds.
    result.samples = stages.runVocoder(*mel, 2 * speechTokens.size(), rng);
    result.vocoderSeconds = secondsSince(vocoderStart);
    result.speechTokenCount = speechCount;
    return result;
}

int ChatterboxSynthesizer::sample(std::span<float> logits, std::span<const int> generated, float temperature,
                                  float repetitionPenalty, float minP, float topP, SplitMix64& rng) {
    if (repetitionPenalty != 1.0f) {
        // The set penalises a token once however often it occurred. Ids outside the row are
        // skipped.
        for (const int token : std::set<int>(generated.begin(), generated.end())) {
            if (token < 0 || static_cast<std::size_t>(token) >= logits.size()) {
                continue;
            }
            float& logit = logits[static_cast<std::size_t>(token)];
            // Dividing a negative logit would raise it, so negatives are multiplied instead. With
            // a penalty of 2, 3.0 becomes 1.5 and -1.0 becomes -2.0.
            logit = logit < 0 ? logit * repetitionPenalty : logit / repetitionPenalty;
        }
    }
    if (temperature != 1.0f) {
        // The lower bound avoids a division by zero at temperature 0, where the huge scale makes
        // the draw all but greedy.
        const float scale = 1.0f / std::max(temperature, 1e-6f);
        for (float& logit : logits) {
            logit *= scale;
        }
    }
    float largest = -std::numeric_limits<float>::infinity();
    for (const float logit : logits) {
        largest = std::max(largest, logit);
    }
    std::vector<float> probabilities(logits.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        // Subtracting the largest logit makes the top exponent exp(0) = 1, so large logits cannot
        // overflow.
        probabilities[i] = std::exp(logits[i] - largest);
        sum += probabilities[i];
    }
    for (float& probability : probabilities) {
        probability /= sum;
    }
    if (minP > 0.0f) {
        float peak = 0.0f;
        for (const float probability : probabilities) {
            peak = std::max(peak, probability);
        }
        // The cut is relative to the peak: minP 0.05 with a peak of 0.4 drops everything under
        // 0.02. For minP up to 1 the peak itself stays, which keeps the divisor above zero.
        const float floor = minP * peak;
        float kept = 0.0f;
        for (float& probability : probabilities) {
            if (probability < floor) {
                probability = 0.0f;
            }
            kept += probability;
        }
        for (float& probability : probabilities) {
            probability /= kept;
        }
    }
    if (topP < 1.0f) {
        std::vector<std::size_t> order(probabilities.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // A stable sort leaves equal probabilities in index order, so ties at the cut fall the
        // same way on each run.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t first, std::size_t second) {
            return probabilities[first] > probabilities[second];
        });
        float running = 0.0f;
        bool reached = false;
        for (const std::size_t index : order) {
            if (reached) {
                probabilities[index] = 0.0f;
                continue;
            }
            running += probabilities[index];
            // The token that crosses the threshold is kept, so at least one remains. For 0.5, 0.3,
            // 0.2 and topP 0.7 the sum reaches 0.8 at the second, the third is zeroed, and
            // dividing by 0.8 gives 0.625 and 0.375.
            reached = running >= topP;
        }
        for (float& probability : probabilities) {
            probability /= running;
        }
    }
    // Walks the probabilities in index order, subtracting each from the draw. With 0.625 and 0.375
    // a draw of 0.7 leaves 0.075, then drops below zero at index 1. Zeroed tokens are skipped, so
    // a draw of exactly 0 cannot pick one.
    auto u = static_cast<float>(rng.nextDouble());
    int last = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        if (!(probabilities[i] > 0.0f)) {
            continue;
        }
        last = static_cast<int>(i);
        u -= probabilities[i];
        if (u <= 0.0f) {
            return last;
        }
    }
    // Rounding can leave a sliver of the draw after the last subtraction; the last token with a
    // positive probability then wins.
    return last;
}

} // namespace sonqua
