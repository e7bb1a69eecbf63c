#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelDescription.h"

namespace sonqua {

// The Mimi decoder's audio output and, for each of its streaming-state inputs, the output that carries
// the input's next value.
struct PocketTtsMimiKeys {
    struct StatePair {
        std::string input;
        std::string output;

        friend bool operator==(const StatePair&, const StatePair&) = default;
    };

    class DiscoveryError : public platform::Error {
    public:
        enum class Case { unmatchedStateInput, missingAudioOutput };
        using enum Case;

        static DiscoveryError unmatchedStateInputError(std::string name, std::vector<std::size_t> shape);
        static DiscoveryError missingAudioOutputError();

        Case errorCase() const { return case_; }
        // unmatchedStateInput only.
        const std::string& name() const { return name_; }
        const std::vector<std::size_t>& shape() const { return shape_; }

    private:
        DiscoveryError(Case errorCase, std::string name, std::vector<std::size_t> shape,
                       const std::string& message);

        Case case_;
        std::string name_;
        std::vector<std::size_t> shape_;
    };

    // The state inputs a Mimi decoder may declare, in the order they are paired.
    static const std::vector<std::string>& canonicalStateOrder();

    // The first [1, 1, 1920] output in name order.
    std::string audioOutput;
    // In the canonical state order, for the state inputs the model declares.
    std::vector<StatePair> stateMapping;
    // Every multi-array input but "latent", with its declared shape.
    std::map<std::string, std::vector<std::size_t>> stateShapes;

    // An output named as a state input feeds that input; the other state inputs take the outputs of
    // their shape in (trailing number, name) order. Throws DiscoveryError.
    static PocketTtsMimiKeys discover(const platform::ModelDescription& description);

    friend bool operator==(const PocketTtsMimiKeys&, const PocketTtsMimiKeys&) = default;
};

} // namespace sonqua
