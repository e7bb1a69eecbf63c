/*
 * Works out how a Mimi decoder's outputs feed its state inputs, and which output is the audio. The
 * audio is found by shape, then each state input is paired with the output of its own name if
 * there is one. The remaining states are paired by shape, taking outputs in number order while the
 * states follow the canonical order. Pairing thus depends on that order as well as on the model
 * description.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include <optional>
#include <set>
#include <utility>

#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsNameOrder.h"

namespace sonqua {

namespace {

using Shape = std::vector<std::size_t>;

const Shape audioFrameShape{1, 1, 1920};

// Gives "[1, 1, 1920]" for the audio shape and "[]" for an empty one.
std::string shapeText(const Shape& shape) {
    std::string text = "[";
    for (std::size_t index = 0; index < shape.size(); ++index) {
        text += (index == 0 ? "" : ", ") + std::to_string(shape[index]);
    }
    return text + "]";
}

} // namespace

PocketTtsMimiKeys::DiscoveryError::DiscoveryError(Case errorCase, std::string name,
                                                  std::vector<std::size_t> shape, const std::string& message)
    : Error(message), case_(errorCase), name_(std::move(name)), shape_(std::move(shape)) {}

PocketTtsMimiKeys::DiscoveryError
PocketTtsMimiKeys::DiscoveryError::unmatchedStateInputError(std::string name,
                                                            std::vector<std::size_t> shape) {
    // Built before the return, which moves both name and shape away.
    const std::string message =
        "PocketTTS Mimi decoder: no output of shape " + shapeText(shape) + " for state input '" + name + "'";
    return {unmatchedStateInput, std::move(name), std::move(shape), message};
}

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::missingAudioOutputError() {
    return {missingAudioOutput, {}, {}, "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output"};
}

// The sequence carries meaning: among states of equal shape, the earlier one here receives the
// lower-numbered output. Reordering the names would change the pairs without raising an error.
const std::vector<std::string>& PocketTtsMimiKeys::canonicalStateOrder() {
    static const std::vector<std::string> order{
        "upsample_partial", "attn0_cache",      "attn0_offset",    "attn1_cache",      "attn1_offset",
        "conv0_prev",       "conv0_first",      "convtr0_partial", "res0_conv0_prev",  "res0_conv0_first",
        "res0_conv1_prev",  "res0_conv1_first", "convtr1_partial", "res1_conv0_prev",  "res1_conv0_first",
        "res1_conv1_prev",  "res1_conv1_first", "convtr2_partial", "res2_conv0_prev",  "res2_conv0_first",
        "res2_conv1_prev",  "res2_conv1_first", "conv_final_prev", "conv_final_first",
    };
    return order;
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const platform::ModelDescription& description) {
    PocketTtsMimiKeys keys;
    std::optional<std::string> audio;
    for (const auto& [name, feature] : description.outputDescriptionsByName) {
        // An output with no declared shape yields an empty optional, which never equals the audio
        // shape.
        if (pocket_tts_name_order::declaredShape(feature) == audioFrameShape) {
            audio = name;
            break;
        }
    }
    if (!audio) {
        throw DiscoveryError::missingAudioOutputError();
    }
    keys.audioOutput = *audio;

    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        std::optional<Shape> shape = pocket_tts_name_order::declaredShape(feature);
        // "latent" is an input but not state, so it must not be paired with an output.
        if (name != "latent" && shape) {
            keys.stateShapes.emplace(name, std::move(*shape));
        }
    }

    std::set<std::string> identityPairs;
    std::map<Shape, std::vector<std::string>> groups;
    for (const auto& [name, feature] : description.outputDescriptionsByName) {
        // Left out so that no state of the same shape can be given the audio.
        if (name == keys.audioOutput) {
            continue;
        }
        if (keys.stateShapes.contains(name)) {
            // Outputs that share a state's name stay out of the shape groups; otherwise another
            // state of that shape could take them.
            identityPairs.insert(name);
        } else if (std::optional<Shape> shape = pocket_tts_name_order::declaredShape(feature)) {
            groups[*shape].push_back(name);
        }
    }
    for (auto& [shape, outputs] : groups) {
        // Numeric order matters once digits differ in count: "var_9" must precede "var_10", which
        // text order would reverse.
        pocket_tts_name_order::sortByIndex(outputs, PocketTtsLayerKeys::trailingNumber);
    }
    // Next unassigned output of each group.
    std::map<Shape, std::size_t> taken;

    for (const std::string& name : canonicalStateOrder()) {
        const auto state = keys.stateShapes.find(name);
        if (state == keys.stateShapes.end()) {
            // A canonical state that this model does not declare as an input is passed over and
            // uses up no output.
            continue;
        }
        if (identityPairs.contains(name)) {
            keys.stateMapping.push_back({name, name});
            continue;
        }
        const auto group = groups.find(state->second);
        // The first use of a shape creates its counter at 0. With outputs "var_9" and "var_10" in
        // one group, the first state of that shape takes "var_9" and the next "var_10"; a third
        // would throw.
        std::size_t& next = taken[state->second];
        // The missing group is tested first, because the size check reads through the iterator.
        if (group == groups.end() || next >= group->second.size()) {
            throw DiscoveryError::unmatchedStateInputError(name, state->second);
        }
        keys.stateMapping.push_back({name, group->second[next++]});
    }
    return keys;
}

} // namespace sonqua
