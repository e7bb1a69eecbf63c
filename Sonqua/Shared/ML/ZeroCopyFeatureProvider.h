#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace sonqua {

// Model inputs over a ready table of values, so one model's output feeds the next model
// without a copy.
class ZeroCopyFeatureProvider : public platform::FeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(std::map<std::string, platform::FeatureValue> features);

    std::set<std::string> featureNames() const override { return features_.featureNames(); }
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override {
        return features_.featureValue(name);
    }

    // A provider holding only `from`'s value `outputName`, under the name `to`; nullopt when
    // `from` has no such value.
    static std::optional<ZeroCopyFeatureProvider> chain(const platform::FeatureProvider& from,
                                                        const std::string& outputName, const std::string& to);

private:
    platform::DictionaryFeatureProvider features_;
};

} // namespace sonqua
