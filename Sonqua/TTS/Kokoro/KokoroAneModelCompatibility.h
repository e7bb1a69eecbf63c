#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Whether cached Kokoro stage bundles carry the flexible-shape information that current stage
// programs need; bundles without it are replaced by fresh ones from the hub.
namespace sonqua::KokoroAneModelCompatibility {

// True when the bundle's "model.mil" can be read and holds "[FlexibleShapeInformation =" anywhere;
// an unreadable or missing program counts as lacking it.
bool hasFlexibleShapeMetadata(const std::filesystem::path& bundle);

// The names among `modelNames` whose bundle exists in `folder` and lacks the metadata, ascending.
std::vector<std::string> existingBundlesRequiringMigration(const std::filesystem::path& folder,
                                                           const std::set<std::string>& modelNames);

} // namespace sonqua::KokoroAneModelCompatibility
