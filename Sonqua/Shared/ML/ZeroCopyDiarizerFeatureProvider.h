#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace sonqua {

// The diarizers' zero-copy model inputs: a fixed table of values.
class ZeroCopyDiarizerFeatureProvider : public platform::FeatureProvider {
public:
    explicit ZeroCopyDiarizerFeatureProvider(std::map<std::string, platform::FeatureValue> features);

    std::set<std::string> featureNames() const override { return features_.featureNames(); }
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override {
        return features_.featureValue(name);
    }

    // `additionalFeatures` plus `from`'s value `outputName` under the name `to` (replacing an
    // entry of that name); nullopt when `from` has no such value.
    static std::optional<ZeroCopyDiarizerFeatureProvider>
    chain(const platform::FeatureProvider& from, const std::string& outputName, const std::string& to,
          std::map<std::string, platform::FeatureValue> additionalFeatures = {});
    // One provider {"waveform", "mask"} per pair of arrays, as many as the shorter list.
    static std::vector<ZeroCopyDiarizerFeatureProvider>
    batchProvider(const std::vector<std::shared_ptr<platform::MultiArray>>& waveforms,
                  const std::vector<std::shared_ptr<platform::MultiArray>>& masks);

private:
    platform::DictionaryFeatureProvider features_;
};

} // namespace sonqua
