#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

namespace tamsel {

// A set of application identifiers: bundle identifiers, compared exactly, beside Linux application ids
// (desktop file names and window classes, which desktops write in any case), compared ignoring ASCII
// case. A Linux prefix matches every id that starts with it.
class ApplicationIdentifiers {
public:
    ApplicationIdentifiers(std::initializer_list<std::string_view> bundleIDs,
                           std::initializer_list<std::string_view> linuxIDs,
                           std::initializer_list<std::string_view> linuxPrefixes = {});

    bool contains(std::string_view identifier) const;

private:
    std::vector<std::string_view> bundleIDs_;
    std::vector<std::string_view> linuxIDs_;
    std::vector<std::string_view> linuxPrefixes_;
};

} // namespace tamsel
