/*
 * Scores the readings of polyphonic characters by running the model once per target over one
 * shared encoding of the sentence. disambiguate encodes the characters, looks up each target's
 * candidate labels in the catalog, and has runOne produce the scores for that position. The
 * catalog ties the parts together: a candidate is an index both into the scores and into the label
 * list. Targets that cannot be judged are left out of the result, while a bad array shape or a
 * missing output is thrown.
 */
#include "Sonqua/G2P/Mandarin/MandarinG2pwModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

namespace {

std::string bracketedShape(const std::vector<std::size_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
    }
    return text + "]";
}

std::shared_ptr<platform::MultiArray> g2pwInt32Array(const std::vector<std::int32_t>& values,
                                                     std::vector<std::size_t> shape) {
    std::size_t count = 1;
    for (const std::size_t dimension : shape) {
        count *= dimension;
    }
    // The copy below writes values.size() elements into an array sized by the shape, so the two
    // must agree. Shape [1, 512] needs exactly 512 values.
    if (count != values.size()) {
        throw MandarinG2pwModel::InferenceError::shapeMismatch(
            "expected " + std::to_string(count) + " elements for shape " + bracketedShape(shape) + ", got " +
            std::to_string(values.size()));
    }
    auto array = platform::MultiArray::make(std::move(shape), platform::MultiArrayDataType::int32);
    std::copy(values.begin(), values.end(), array->data<std::int32_t>());
    return array;
}

// Every element type as single precision, in logical (stride-respecting) order.
std::vector<float> flattenedLogits(const platform::MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

} // namespace

// The constructor is private, so errors are made through these factories, which keep each case
// paired with its message.
MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::missingOutput(const std::string& name) {
    return InferenceError(Case::missingOutput, "g2pW model output '" + name + "' is missing");
}

MandarinG2pwModel::InferenceError
MandarinG2pwModel::InferenceError::shapeMismatch(const std::string& detail) {
    return InferenceError(Case::shapeMismatch, "g2pW shape mismatch: " + detail);
}

MandarinG2pwModel::MandarinG2pwModel(std::shared_ptr<platform::Model> model, MandarinBertTokenizer tokenizer,
                                     MandarinPolyphoneCatalog catalog, int maxLength)
    : model_(std::move(model)), tokenizer_(std::move(tokenizer)), catalog_(std::move(catalog)),
      maxLength_(maxLength) {
    // Tests the member, because the parameter has already been moved from.
    if (!model_) {
        throw std::invalid_argument("MandarinG2pwModel needs a model");
    }
    if (maxLength_ < 2) {
        throw std::invalid_argument("MandarinG2pwModel needs a length of at least 2");
    }
}

std::map<int, std::string> MandarinG2pwModel::disambiguate(const std::vector<std::string>& chars,
                                                           const std::vector<int>& targets) const {
    std::map<int, std::string> chosen;
    if (targets.empty()) {
        return chosen;
    }
    // The encoding does not depend on the target, so one serves all predictions and only the
    // target position changes.
    const MandarinBertTokenizer::Encoded encoded = tokenizer_.encode(chars, maxLength_);
    const std::vector<std::string>& labels = catalog_.labels();
    for (const int target : targets) {
        // A target outside the text, or past the characters the encoding has positions for, gets
        // no entry in the map, and the caller keeps its own reading.
        if (target < 0 || static_cast<std::size_t>(target) >= chars.size() ||
            static_cast<std::size_t>(target) >= encoded.tokenPositionForChar.size()) {
            continue;
        }
        const std::vector<int>* candidates = catalog_.candidates(chars[static_cast<std::size_t>(target)]);
        if (candidates == nullptr || candidates->empty()) {
            continue;
        }
        const std::vector<float> logits =
            runOne(encoded, encoded.tokenPositionForChar[static_cast<std::size_t>(target)]);
        // Starting from the first candidate gives an answer even when no score beats minus
        // infinity. With candidates 7, 3, 9 scoring 1.5, 2.0, 2.0, 7 is taken first, 3 replaces
        // it, and 9 does not, being only equal.
        int best = candidates->front();
        float bestScore = -std::numeric_limits<float>::infinity();
        // Only this character's candidates compete; a higher score for any other label is ignored.
        for (const int candidate : *candidates) {
            // A NaN score is never greater, so it never wins.
            if (candidate >= 0 && static_cast<std::size_t>(candidate) < logits.size() &&
                logits[static_cast<std::size_t>(candidate)] > bestScore) {
                best = candidate;
                bestScore = logits[static_cast<std::size_t>(candidate)];
            }
        }
        // The starting candidate was never range-checked, so the index is tested before it is used
        // on the labels.
        if (best >= 0 && static_cast<std::size_t>(best) < labels.size()) {
            chosen[target] = labels[static_cast<std::size_t>(best)];
        }
    }
    return chosen;
}

// `targetPosition` counts tokens, not characters; the caller has already translated it.
std::vector<float> MandarinG2pwModel::runOne(const MandarinBertTokenizer::Encoded& encoded,
                                             int targetPosition) const {
    // The length comes from the input ids and is applied to all three sequences, so a mask or type
    // list of another length throws shapeMismatch.
    const std::vector<std::size_t> shape{1, encoded.inputIds.size()};
    platform::DictionaryFeatureProvider inputs;
    inputs.set("input_ids", platform::FeatureValue(g2pwInt32Array(encoded.inputIds, shape)));
    inputs.set("attention_mask", platform::FeatureValue(g2pwInt32Array(encoded.attentionMask, shape)));
    inputs.set("token_type_ids", platform::FeatureValue(g2pwInt32Array(encoded.tokenTypeIds, shape)));
    inputs.set("target_position", platform::FeatureValue(g2pwInt32Array({targetPosition}, {1})));
    const platform::DictionaryFeatureProvider outputs = model_->prediction(inputs);
    const auto logits = outputs.multiArray("logits");
    if (!logits) {
        throw InferenceError::missingOutput("logits");
    }
    // The number of scores is not compared with the catalog here; disambiguate checks each
    // candidate against it instead.
    return flattenedLogits(*logits);
}

} // namespace sonqua
