/*
 * Turns the model's embedded configuration into typed fields and back. Reading takes two passes:
 * the keys are first rewritten to camel case in a scratch object, then each field is looked up
 * there under a single spelling. Integer fields pass through a shared range check, while the frame
 * duration is read as a plain float.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDMetadata.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"

namespace sonqua {

namespace {

// "enc_n_layers" → "encNLayers": the first word lower-cased, every later one capitalized; a key
// without inner underscores stays as it is. Leading and trailing underscores are kept.
std::string camelCaseKey(const std::string& key) {
    const std::size_t first = key.find_first_not_of('_');
    if (first == std::string::npos) {
        return key;
    }
    const std::size_t last = key.find_last_not_of('_');
    std::vector<std::string> words;
    std::size_t begin = first;
    while (begin <= last) {
        // The last word has no underscore after it, so find gives npos and the bound falls back to
        // last + 1. In "n_mels" the words are [0, 1) and [2, 6).
        const std::size_t end = std::min(key.find('_', begin), last + 1);
        // Doubled inner underscores give an empty piece, which is dropped.
        if (end > begin) {
            words.push_back(key.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    // Returning early protects keys that are already camel case: the loop below would turn
    // "chunkSize" into "chunksize".
    if (words.size() == 1) {
        return key;
    }
    std::string converted = key.substr(0, first);
    for (std::size_t index = 0; index < words.size(); ++index) {
        for (std::size_t at = 0; at < words[index].size(); ++at) {
            // toupper and tolower are undefined for negative values, which a plain char can hold
            // for non-ASCII bytes.
            const auto byte = static_cast<unsigned char>(words[index][at]);
            converted += static_cast<char>(index > 0 && at == 0 ? std::toupper(byte) : std::tolower(byte));
        }
    }
    return converted + key.substr(last + 1);
}

// Zero passes, so code that divides by one of these sizes needs its own guard, as headDim() has
// for nHeads.
int metadataSize(const nlohmann::json& fields, const char* key) {
    const int value = JSONFields::required<int>(fields, key);
    if (value < 0) {
        JSONFields::fail(key, "expected a size of 0 or more");
    }
    return value;
}

} // namespace

int LSEENDMetadata::nFFT() const {
    if (winLength <= 0) {
        return 0;
    }
    // Doubles from 1 until the window fits: 400 gives 512, and 512 stays 512.
    int size = 1;
    while (size < winLength) {
        size *= 2;
    }
    return size;
}

LSEENDMetadata LSEENDMetadata::fromJSON(const nlohmann::json& json) {
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [key, value] : JSONFields::object(json, "").items()) {
        // When two keys convert to the same name, the one visited later overwrites the earlier.
        fields[camelCaseKey(key)] = value;
    }
    LSEENDMetadata metadata;
    metadata.chunkSize = metadataSize(fields, "chunkSize");
    metadata.frameDurationSeconds = JSONFields::required<float>(fields, "frameDurationSeconds");
    metadata.maxSpeakers = metadataSize(fields, "maxSpeakers");
    metadata.sampleRate = metadataSize(fields, "sampleRate");
    metadata.maxNspks = metadataSize(fields, "maxNspks");
    metadata.hopLength = metadataSize(fields, "hopLength");
    metadata.winLength = metadataSize(fields, "winLength");
    metadata.nMels = metadataSize(fields, "nMels");
    metadata.contextSize = metadataSize(fields, "contextSize");
    metadata.subsampling = metadataSize(fields, "subsampling");
    metadata.convDelay = metadataSize(fields, "convDelay");
    metadata.nUnits = metadataSize(fields, "nUnits");
    metadata.nHeads = metadataSize(fields, "nHeads");
    metadata.encNLayers = metadataSize(fields, "encNLayers");
    metadata.decNLayers = metadataSize(fields, "decNLayers");
    metadata.convKernelSize = metadataSize(fields, "convKernelSize");
    return metadata;
}

nlohmann::ordered_json LSEENDMetadata::toJSON() const {
    // These names are single words to camelCaseKey, so fromJSON reads this object back unchanged.
    return {{"chunkSize", chunkSize},     {"frameDurationSeconds", frameDurationSeconds},
            {"maxSpeakers", maxSpeakers}, {"sampleRate", sampleRate},
            {"maxNspks", maxNspks},       {"hopLength", hopLength},
            {"winLength", winLength},     {"nMels", nMels},
            {"contextSize", contextSize}, {"subsampling", subsampling},
            {"convDelay", convDelay},     {"nUnits", nUnits},
            {"nHeads", nHeads},           {"encNLayers", encNLayers},
            {"decNLayers", decNLayers},   {"convKernelSize", convKernelSize}};
}

} // namespace sonqua
