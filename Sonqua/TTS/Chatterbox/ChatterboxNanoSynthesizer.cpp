/*
 * Produces the samples for one text in a single pass through four models, with the sampler between
 * the first two. Prefill yields a row of logits and a cache; the cache seeds the decoder state,
 * and from then on each drawn token is fed back to the decoder to get the next row. The kept
 * speech tokens go on to ChatterboxSpeechStages, which makes the mel and then the audio. One
 * SplitMix64 serves the token draws, the flow noise and the vocoder noise in that order, so an
 * added, removed or moved draw changes everything after it for a given seed.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoSynthesizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxMLSupport.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxSpeechStages.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using NanoClock = std::chrono::steady_clock;
using Nano = ChatterboxNanoConstants;

// Marks a logit as ruled out: the top-k and top-p steps write it, and weights() gives such an
// entry no share of the draw.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
constexpr std::size_t nanoHidden = Nano::hiddenSize;

double nanoSecondsSince(NanoClock::time_point start) {
    return std::chrono::duration<double>(NanoClock::now() - start).count();
}

// Rows lie one after another in `values`, so row 3 of a table with 4 columns starts at value 12. A
// negative id cast to size_t becomes huge and fails the same bounds check. The pointer returned
// belongs to the table.
const float* nanoRow(const SafetensorsTable& table, std::size_t index, const char* name) {
    if (index >= table.rows) {
        throw ChatterboxError::processingFailed(std::string(name) + " has no row " + std::to_string(index));
    }
    return table.values.data() + index * table.cols;
}

// Dereferences the "logits" output directly, so callers must first have checked that it is there.
std::vector<float> nanoLogits(const platform::DictionaryFeatureProvider& outputs, const char* stage) {
    std::vector<float> values = ChatterboxMLSupport::floatBuffer(*outputs.multiArray("logits"));
    if (values.size() < static_cast<std::size_t>(Nano::outputVocabSize)) {
        throw ChatterboxError::processingFailed(std::string(stage) + " output logits holds " +
                                                std::to_string(values.size()) + " values, fewer than " +
                                                std::to_string(Nano::outputVocabSize));
    }
    return values;
}

bool isUsable(float logit) {
    return logit != minusInfinity && !std::isnan(logit);
}

// exp(x − max) for every usable logit, 0 for the others.
std::vector<float> weights(std::span<const float> logits, float& total) {
    float largest = minusInfinity;
    for (const float logit : logits) {
        // The running maximum has to be the first argument: std::max returns its first argument
        // when the comparison is false, so a NaN logit is passed over instead of taking over
        // `largest`.
        largest = std::max(largest, logit);
    }
    std::vector<float> q(logits.size(), 0.0f);
    total = 0.0f;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        if (isUsable(logits[i])) {
            // Subtracting the maximum keeps finite logits from overflowing exp: 1000 and 999
            // become 1 and about 0.37. The shares are unchanged, because callers work relative to
            // `total`.
            q[i] = std::exp(logits[i] - largest);
            total += q[i];
        }
    }
    return q;
}

// Lays the prompt out as consecutive embedding rows: voice conditioning, one row per text id, then
// the start token. The window has a fixed length, so the real length goes to the model separately
// as "input_len".
std::shared_ptr<MultiArray> buildNanoPrefill(const ChatterboxNanoModels& models,
                                             const std::vector<int>& textIds) {
    auto embeds = MultiArray::make({1, static_cast<std::size_t>(Nano::prefillLength), nanoHidden},
                                   MultiArrayDataType::float32);
    float* values = embeds->data<float>();
    const std::size_t capacity = embeds->count();
    std::size_t offset = 0;
    const auto put = [&](const float* source, std::size_t count) {
        // Written as a subtraction because `offset` never exceeds `capacity`, so the unsigned
        // difference cannot wrap.
        if (count > capacity - offset) {
            throw ChatterboxError::processingFailed("prefill input overflows its window");
        }
        std::copy(source, source + count, values + offset);
        offset += count;
    };
    put(models.voice.condEmb.values.data(), models.voice.condEmb.values.size());
    for (const int id : textIds) {
        put(nanoRow(models.tables.textEmb, static_cast<std::size_t>(id), "text_emb"),
            models.tables.textEmb.cols);
    }
    put(nanoRow(models.tables.speechEmb, Nano::startSpeechToken, "speech_emb"), models.tables.speechEmb.cols);
    return embeds;
}

} // namespace

ChatterboxNanoSynthesizer::ChatterboxNanoSynthesizer(const ChatterboxNanoModels& models,
                                                     ChatterboxCacheGeometry geometry)
    : models_(models), geometry_(geometry) {}

ChatterboxNanoSynthesizer::Result ChatterboxNanoSynthesizer::synthesize(std::string_view text,
                                                                        float temperature, int topK,
                                                                        float topP, float repetitionPenalty,
                                                                        std::uint64_t seed) const {
    const std::vector<int> textIds = models_.tokenizer->encode(ChatterboxNanoTokenizer::puncNorm(text));
    const int textCount = static_cast<int>(textIds.size());
    const int condRows = static_cast<int>(models_.voice.condEmb.rows);
    // The extra 1 is the start-of-speech row: 100 conditioning rows and 20 text ids make a prompt
    // of 121. The limit reported in the error below leaves out the same row.
    const int promptLength = condRows + textCount + 1;
    if (promptLength > Nano::prefillLength) {
        throw ChatterboxError::textTooLong(textCount, Nano::prefillLength - 1 - condRows);
    }
    const auto prefillInput =
        platform::DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"inputs_embeds", buildNanoPrefill(models_, textIds)},
            {"input_len", MultiArrayFloats::makeInt32({1}, std::vector<std::int32_t>{promptLength})},
        });

    Result result;
    const NanoClock::time_point prefillStart = NanoClock::now();
    const platform::DictionaryFeatureProvider prefill = models_.prefill->prediction(prefillInput);
    // All three outputs are dereferenced further down, so they are checked together before the
    // first use.
    if (!prefill.multiArray("logits") || !prefill.multiArray("kv_k") || !prefill.multiArray("kv_v")) {
        throw ChatterboxError::processingFailed("prefill outputs missing");
    }
    std::vector<float> logits = nanoLogits(prefill, "prefill");
    result.prefillSeconds = nanoSecondsSince(prefillStart);

    // The state is made afresh for each call, so one text's cache does not reach another's. It
    // must be seeded before the first decode prediction, which continues from the prompt.
    const std::shared_ptr<platform::ModelState> state = models_.decode->makeState();
    ChatterboxMLSupport::seedState(*state, *prefill.multiArray("kv_k"), *prefill.multiArray("kv_v"),
                                   geometry_.layerCount, geometry_.layerElements);

    const NanoClock::time_point decodeStart = NanoClock::now();
    SplitMix64 rng(seed);
    auto stepInput = MultiArray::make({1, 1, nanoHidden}, MultiArrayDataType::float32);
    auto currentLength = MultiArray::make({1}, MultiArrayDataType::int32);
    const int budget = models_.capacity.generationBudget(static_cast<int>(models_.voice.promptTokens.size()));
    // Stands in as the history for the first draw only, so the repetition penalty can touch the
    // start token there. Later draws see just the sampled tokens.
    const std::vector<int> firstHistory{Nano::startSpeechToken};
    std::vector<int> sampled;
    std::vector<int> speech;
    while (true) {
        // Changes `logits` in place. That is harmless to later draws because the row is replaced
        // by the decoder's output before the loop comes round.
        const int token = sample(logits, sampled.empty() ? std::span<const int>(firstHistory) : sampled,
                                 temperature, topK, topP, repetitionPenalty, rng);
        ++result.decodeSteps;
        sampled.push_back(token);
        if (token == Nano::stopSpeechToken) {
            break;
        }
        // Other ids at or above the speech vocabulary are not spoken and do not count against the
        // budget, yet they still go to the decoder and count as steps.
        if (token < Nano::speechVocabSize) {
            speech.push_back(token);
            if (static_cast<int>(speech.size()) > budget) {
                throw ChatterboxError::generationTooLong(static_cast<int>(speech.size()), budget);
            }
        }
        const SafetensorsTable& speechEmb = models_.tables.speechEmb;
        const float* embedding = nanoRow(speechEmb, static_cast<std::size_t>(token), "speech_emb");
        std::copy(embedding, embedding + std::min(speechEmb.cols, nanoHidden), stepInput->data<float>());
        // The position continues from the prompt. With a prompt of 121, the first pass has
        // decodeSteps at 1 and sends 121, the next sends 122.
        currentLength->data<std::int32_t>()[0] = promptLength + result.decodeSteps - 1;
        const platform::DictionaryFeatureProvider decoded = models_.decode->prediction(
            platform::DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{
                {"inputs_embeds", stepInput}, {"cur_len", currentLength}}),
            *state);
        if (!decoded.multiArray("logits")) {
            throw ChatterboxError::processingFailed("decode outputs missing");
        }
        logits = nanoLogits(decoded, "decode");
        // Reaching the step cap is not an error; the speech collected so far is used.
        if (result.decodeSteps == Nano::maxNewTokens) {
            break;
        }
    }
    result.decodeSeconds = nanoSecondsSince(decodeStart);
    // Must come before the silence tokens are added, since afterwards the vector would not be
    // empty.
    if (speech.empty()) {
        throw ChatterboxError::processingFailed("no speech tokens generated");
    }
    speech.insert(speech.end(), Nano::silenceTokenCount, Nano::silenceToken);

    const ChatterboxSpeechStages stages(*models_.flow, *models_.vocoder, models_.voice,
                                        static_cast<std::size_t>(models_.capacity.flowTokenBucket()),
                                        static_cast<std::size_t>(models_.capacity.melFrameBucket()));
    const NanoClock::time_point flowStart = NanoClock::now();
    const std::shared_ptr<MultiArray> mel = stages.runFlow(speech, rng);
    result.flowSeconds = nanoSecondsSince(flowStart);
    const NanoClock::time_point vocoderStart = NanoClock::now();
    // Each token stands for two mel frames, so 50 tokens, silence included, ask for 100 frames.
    // The flow has to run first, both for its mel and for its place in the random sequence.
    result.samples = stages.runVocoder(*mel, 2 * speech.size(), rng);
    result.vocoderSeconds = nanoSecondsSince(vocoderStart);
    result.speechTokenCount = static_cast<int>(speech.size());
    return result;
}

int ChatterboxNanoSynthesizer::sample(std::span<float> logits, std::span<const int> generated,
                                      float temperature, int topK, float topP, float repetitionPenalty,
                                      SplitMix64& rng) {
    const std::size_t count = logits.size();
    // Zero and negative temperatures skip the scaling, so they draw as 1 does and not greedily. A
    // temperature of 0.5 doubles every logit.
    if (temperature > 0.0f && temperature != 1.0f) {
        const float scale = 1.0f / temperature;
        for (float& logit : logits) {
            logit *= scale;
        }
    }
    if (topK >= 1 && static_cast<std::size_t>(topK) < count) {
        // NaNs have no place in an order; they are below nothing and stay.
        std::vector<float> sorted;
        sorted.reserve(count);
        std::copy_if(logits.begin(), logits.end(), std::back_inserter(sorted),
                     [](float x) { return !std::isnan(x); });
        if (static_cast<std::size_t>(topK) <= sorted.size()) {
            std::sort(sorted.begin(), sorted.end(), std::greater<float>());
            // Comparing by value keeps ties: for 5, 3, 3, 1 and a top-k of 2 the threshold is 3,
            // and three logits stay.
            const float threshold = sorted[static_cast<std::size_t>(topK) - 1];
            for (float& logit : logits) {
                if (logit < threshold) {
                    logit = minusInfinity;
                }
            }
        }
    }
    if (topP < 1.0f) {
        float total = 0.0f;
        const std::vector<float> q = weights(logits, total);
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // A stable sort keeps equal weights in index order, so which of them falls past the cut is
        // fixed.
        std::stable_sort(order.begin(), order.end(),
                         [&q](std::size_t a, std::size_t b) { return q[a] > q[b]; });
        float running = 0.0f;
        std::size_t cut = count;
        for (std::size_t position = 0; position < count; ++position) {
            running += q[order[position]] / total;
            // The token that reaches topP is kept, so at least one survives. Shares of 0.5, 0.3
            // and 0.2 with topP 0.6 give running sums of 0.5 and 0.8, and two stay. With no usable
            // logit the share is NaN, the test stays false and nothing is cut.
            if (running >= topP) {
                cut = position + 1;
                break;
            }
        }
        for (std::size_t position = cut; position < count; ++position) {
            logits[order[position]] = minusInfinity;
        }
    }
    if (repetitionPenalty != 1.0f) {
        // The set makes a token that was drawn several times pay the penalty once.
        for (const int token : std::set<int>(generated.begin(), generated.end())) {
            if (token < 0 || static_cast<std::size_t>(token) >= count) {
                continue;
            }
            float& logit = logits[static_cast<std::size_t>(token)];
            if (std::isfinite(logit)) {
                // Both branches lower the logit when the penalty is above 1: with 1.2, 2.4 becomes
                // 2.0 and -2.4 becomes -2.88. Dividing a negative logit would raise it.
                logit = logit >= 0.0f ? logit / repetitionPenalty : logit * repetitionPenalty;
            }
        }
    }
    float total = 0.0f;
    const std::vector<float> q = weights(logits, total);
    // Scaling the draw by the total saves normalising each weight. Weights 1, 0.5, 0.5 and a draw
    // of 0.6 start at 1.2, fall to 0.2 and then to -0.3, which picks index 1.
    float remaining = total * static_cast<float>(rng.nextDouble());
    int last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Without this skip, a draw of exactly 0 could return a token that had been ruled out.
        if (!(q[i] > 0.0f)) {
            continue;
        }
        last = static_cast<int>(i);
        remaining -= q[i];
        if (remaining <= 0.0f) {
            return last;
        }
    }
    // Reached when rounding leaves a little of `remaining` after the final weight, or when no
    // weight is positive, which gives 0.
    return last;
}

} // namespace sonqua
