#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/ML/FeatureDescription.h"

namespace platform {

// What the maker of a model wrote about it.
struct ModelMetadata {
    std::optional<std::string> author;
    std::optional<std::string> shortDescription;
    std::optional<std::string> version;
    std::optional<std::string> license;
    // The creator-defined entries (for example an embedded configuration under "config").
    std::map<std::string, std::string> creatorDefined;

    friend bool operator==(const ModelMetadata&, const ModelMetadata&) = default;
};

// The interface of one model (or of one function of a multifunction model).
struct ModelDescription {
    std::map<std::string, FeatureDescription> inputDescriptionsByName;
    std::map<std::string, FeatureDescription> outputDescriptionsByName;
    std::map<std::string, FeatureDescription> stateDescriptionsByName;
    ModelMetadata metadata;

    friend bool operator==(const ModelDescription&, const ModelDescription&) = default;
};

} // namespace platform
