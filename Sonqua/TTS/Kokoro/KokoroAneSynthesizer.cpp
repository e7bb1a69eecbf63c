/*
 * Turns token ids, two style vectors and a speed into audio by running seven models in turn on the
 * calling thread. Each stage goes through predictStage, which times it and labels its failure;
 * outputArray then picks out a named result, and rebuild16 or rebuild32 copies it for a later
 * stage. The data fixes the order: durations from postAlbert feed alignment, whose outputs feed
 * prosody and the vocoder. Some values skip stages, such as asr, made by alignment and read by the
 * vocoder. Nothing outlives a call, so values shared between stages are locals of synthesize.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesizer.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <string>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneArrays.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using Inputs = std::map<std::string, std::shared_ptr<MultiArray>>;

// Must equal the length checkSlice enforces, because the style arrays are shaped {1, 128} from
// spans that only that check has measured.
constexpr std::size_t styleLength = 128;

// Polled between stages. The token is not handed to the models, so a request made during a
// prediction takes effect at the next poll.
void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }
}

// Runs one stage and adds its prediction time to `timing`; the time is written only on success.
platform::DictionaryFeatureProvider predictStage(KokoroAneStage stage, const platform::Model& model,
                                                 const Inputs& inputs, double& timing) {
    const platform::DictionaryFeatureProvider features(inputs);
    // Started after the inputs are wrapped, so the figure covers the prediction and not the array
    // copies around it. A steady clock cannot jump backwards when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    platform::DictionaryFeatureProvider outputs;
    try {
        outputs = model.prediction(features);
    } catch (const platform::CancellationError&) {
        // Rethrown unchanged, so a caller can tell a cancelled run from a failed model; the
        // handler below would wrap it as predictionFailed.
        throw;
    } catch (...) {
        // Keeps the original exception, whatever its type, inside an error that names the stage.
        throw KokoroAneError::predictionFailed(std::string(stage.rawValue()), std::current_exception());
    }
    timing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outputs;
}

// An absent name and a value that is not an array are reported alike. The returned pointer shares
// ownership, so the array can outlive `outputs`.
std::shared_ptr<MultiArray> outputArray(const platform::DictionaryFeatureProvider& outputs,
                                        const std::string& key, KokoroAneStage stage) {
    const std::optional<platform::FeatureValue> value = outputs.featureValue(key);
    if (!value || !value->multiArrayValue()) {
        throw KokoroAneError::unexpectedOutputShape(std::string(stage.rawValue()),
                                                    "MLMultiArray for '" + key + "'", "nil");
    }
    return value->multiArrayValue();
}

// Reuses the source's shape, so the copy differs only in element type and memory layout. Half
// precision keeps about three significant decimal digits.
std::shared_ptr<MultiArray> rebuild16(const MultiArray& source) {
    return KokoroAneArrays::float16Array(source.shape(), source);
}

// The full-precision counterpart, for the F0 curve that noise takes and the x_pre that tail takes.
std::shared_ptr<MultiArray> rebuild32(const MultiArray& source) {
    return KokoroAneArrays::float32Array(source.shape(), source);
}

} // namespace

std::vector<std::int32_t> KokoroAneSynthesizer::predictedDurations(std::span<const float> values) {
    std::vector<std::int32_t> durations;
    durations.reserve(values.size());
    for (float value : values) {
        // Has to come before the comparisons: a NaN fails both of them and would reach the integer
        // cast, which is undefined for it.
        if (!std::isfinite(value)) {
            throw KokoroAneError::nonFiniteModelOutput("postAlbert", "duration");
        }
        // std::round rounds halves away from zero.
        const double frames = std::round(static_cast<double>(value));
        // Zero and negative predictions land here too, so each token occupies at least one frame.
        if (frames <= 1) {
            durations.push_back(1);
        } else if (frames > KokoroAneConstants::maxAcousticFrames) {
            // Compared as a double, so a huge value such as 1e12 never reaches the cast to 32
            // bits. This caps one token only; synthesize checks the sum.
            durations.push_back(KokoroAneConstants::maxAcousticFrames);
        } else {
            durations.push_back(static_cast<std::int32_t>(frames));
        }
    }
    return durations;
}

KokoroAneSynthesisResult KokoroAneSynthesizer::synthesize(std::span<const std::int32_t> inputIds,
                                                          std::span<const float> styleS,
                                                          std::span<const float> styleTimbre, float speed,
                                                          const KokoroAneStageModels& models,
                                                          std::stop_token stop) {
    // Done first, so a vector of the wrong length costs no model work and the arrays below can
    // rely on 128 values.
    KokoroAneVoicePack::checkSlice(styleS, styleTimbre);
    throwIfCancelled(stop);

    namespace A = KokoroAneArrays;
    const std::size_t tokens = inputIds.size();
    // The ids are passed at their exact length without padding, so the mask marks every position
    // as present.
    const std::vector<std::int32_t> ones(tokens, 1);
    const auto ids = A::int32Array({1, tokens}, inputIds);
    const auto mask = A::int32Array({1, tokens}, ones);
    const auto styleS16 = A::float16Array({1, styleLength}, styleS);
    // The timbre is built twice because noise takes it in float32 and the vocoder in float16.
    const auto timbre32 = A::float32Array({1, styleLength}, styleTimbre);
    const auto timbre16 = A::float16Array({1, styleLength}, styleTimbre);
    const float speedValue[] = {speed};
    const auto speed16 = A::float16Array({1}, speedValue);
    KokoroAneStageTimings timings;

    // Each model is asked for just before its stage, so one that is not loaded is reported only
    // after the earlier stages have run.
    const auto albert = predictStage(KokoroAneStage::albert, *models.model(KokoroAneStage::albert),
                                     {{"input_ids", ids}, {"attention_mask", mask}}, timings.albert);
    const auto bertDur = rebuild16(*outputArray(albert, "bert_dur", KokoroAneStage::albert));
    throwIfCancelled(stop);

    const auto postAlbert =
        predictStage(KokoroAneStage::postAlbert, *models.model(KokoroAneStage::postAlbert),
                     {{"bert_dur", bertDur},
                      {"input_ids", ids},
                      {"style_s", styleS16},
                      {"speed", speed16},
                      {"attention_mask", mask}},
                     timings.postAlbert);
    const std::vector<std::int32_t> durations =
        predictedDurations(A::readFloats(*outputArray(postAlbert, "duration", KokoroAneStage::postAlbert)));
    // The int64 start value makes accumulate add in 64 bits. The sum needs its own check because
    // the clamp works per token: three durations of 900 each pass, yet their 2700 frames are
    // refused.
    const std::int64_t frames = std::accumulate(durations.begin(), durations.end(), std::int64_t{0});
    if (frames > KokoroAneConstants::maxAcousticFrames) {
        throw KokoroAneError::acousticFramesExceedCap(frames, KokoroAneConstants::maxAcousticFrames);
    }
    // Alignment gets the rounded, clamped integers and not the model's floats, so it works from
    // the same numbers as the checked sum and the returned result.
    const auto predDur = A::int32Array({1, durations.size()}, durations);
    const auto d = rebuild16(*outputArray(postAlbert, "d", KokoroAneStage::postAlbert));
    const auto tEn = rebuild16(*outputArray(postAlbert, "t_en", KokoroAneStage::postAlbert));
    throwIfCancelled(stop);

    const auto alignment = predictStage(KokoroAneStage::alignment, *models.model(KokoroAneStage::alignment),
                                        {{"pred_dur", predDur}, {"d", d}, {"t_en", tEn}}, timings.alignment);
    const auto en = rebuild16(*outputArray(alignment, "en", KokoroAneStage::alignment));
    const auto asr = rebuild16(*outputArray(alignment, "asr", KokoroAneStage::alignment));
    throwIfCancelled(stop);

    const auto prosody = predictStage(KokoroAneStage::prosody, *models.model(KokoroAneStage::prosody),
                                      {{"en", en}, {"style_s", styleS16}}, timings.prosody);
    // Held as the model returned it because it is copied twice, in float32 for noise and in
    // float16 for the vocoder. Making the float32 copy from the half-precision one would lose
    // digits.
    const auto f0 = outputArray(prosody, "F0", KokoroAneStage::prosody);
    const auto n = outputArray(prosody, "N", KokoroAneStage::prosody);
    throwIfCancelled(stop);
    const auto f0Curve32 = rebuild32(*f0);

    const auto noise = predictStage(KokoroAneStage::noise, *models.model(KokoroAneStage::noise),
                                    {{"F0_curve", f0Curve32}, {"style_timbre", timbre32}}, timings.noise);
    throwIfCancelled(stop);
    const auto source0 = rebuild16(*outputArray(noise, "x_source_0", KokoroAneStage::noise));
    const auto source1 = rebuild16(*outputArray(noise, "x_source_1", KokoroAneStage::noise));
    const auto f0Curve16 = rebuild16(*f0);
    const auto nPred = rebuild16(*n);

    // The branches meet here: asr from alignment, F0 and N from prosody, and both sources from
    // noise.
    const auto vocoder = predictStage(KokoroAneStage::vocoder, *models.model(KokoroAneStage::vocoder),
                                      {{"asr", asr},
                                       {"F0_curve", f0Curve16},
                                       {"N_pred", nPred},
                                       {"x_source_0", source0},
                                       {"x_source_1", source1},
                                       {"style_timbre", timbre16}},
                                      timings.vocoder);
    throwIfCancelled(stop);
    const auto xPre = rebuild32(*outputArray(vocoder, "x_pre", KokoroAneStage::vocoder));

    // No poll follows this last prediction, so a stop requested while it runs still yields the
    // finished audio.
    const auto tail = predictStage(KokoroAneStage::tail, *models.model(KokoroAneStage::tail),
                                   {{"x_pre", xPre}}, timings.tail);

    KokoroAneSynthesisResult result;
    result.samples = A::readFloats(*outputArray(tail, "audio", KokoroAneStage::tail));
    result.sampleRate = KokoroAneConstants::sampleRate;
    result.encoderTokens = static_cast<int>(tokens);
    // Fits an int because the sum was held to the frame cap above.
    result.acousticFrames = static_cast<int>(frames);
    result.timings = timings;
    result.inputIds.assign(inputIds.begin(), inputIds.end());
    result.predictedDurations = durations;
    return result;
}

} // namespace sonqua
