#pragma once

#include <set>
#include <string>
#include <string_view>

namespace sonqua::PocketTtsPackAssetFilter {

// Whether a pack download leaves out this repository path (such as
// "v2.1/english/constants_bin/bos_emb.bin"): macOS litter and test clips, uncompiled ".mlpackage"
// sources, compiled bundles outside `required` (other placements and precisions, the cloning
// encoders) and the raw "constants" folder, which the compiled "constants_bin" replaces.
bool shouldSkipAsset(std::string_view repositoryPath, const std::set<std::string>& required);

} // namespace sonqua::PocketTtsPackAssetFilter
