#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"
#include "Sonqua/Shared/Catalogue/ModelNames/LSEEND.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Catalogue/ModelNames/VoiceActivity.h"
#include "Sonqua/Shared/Repo.h"

// The one place that names the files of every model family. A name is a path relative to the
// repository's cache folder (below its sub-path on the server); one ending in ".mlmodelc" is a
// compiled bundle, which is a folder.
namespace sonqua::ModelNames {

// The names the model download fetches and the model loading checks for, chosen by the
// repository and the caller's variant. Variants compare exactly and case-sensitively.
std::set<std::string> getRequiredModelNames(Repo repo, std::optional<std::string_view> variant);

} // namespace sonqua::ModelNames
