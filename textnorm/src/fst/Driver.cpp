/*
 * Runs text through the classify grammar, parses the tagged output into fields, and verbalizes
 * each field on its own before joining the results. The cleanup steps then work on the joined
 * string in a fixed order, the last one comparing it with the original input.
 */
#include "textnorm/src/fst/Driver.h"

#include <array>
#include <optional>
#include <utility>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/fst/Permute.h"
#include "textnorm/src/fst/PunctuationSpacing.h"
#include "textnorm/src/fst/TagParser.h"
#include "textnorm/src/fst/openfst/Engine.h"
#include "textnorm/src/text/Replace.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm::fst::driver {

namespace {

// The token is passed as a list of one, so only the fields nested in it get reordered.
std::string verbalizeToken(const Grammar& verbalize, const Field& token) {
    std::string spoken;
    permute(std::span<const Field>(&token, 1), [&](const std::string& serialized) {
        std::optional<std::string> output = engine::apply(verbalize, serialized);
        if (output) {
            spoken = std::move(*output);
        }
        // Returning true stops permute, so the first accepted serialization wins; if none is
        // accepted, spoken stays empty.
        return output.has_value();
    });
    return spoken;
}

} // namespace

std::string normalize(const Grammar& classify, const Grammar& verbalize, const Grammar* post,
                      std::string_view text, std::string_view separator) {
    const std::optional<std::string> tagged = engine::apply(classify, text);
    if (!tagged) {
        return std::string(text);
    }
    // Whatever follows the point where reading stops is ignored.
    const std::vector<Field> tokens = TagParser(*tagged).fields();

    std::string joined;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        if (index > 0) {
            joined += separator;
        }
        joined += verbalizeToken(verbalize, tokens[index]);
    }
    // A dropped token leaves two separators side by side, which collapsing reduces to one space.
    std::string spoken(platform::trimmingWhitespace(collapseSpaces(joined)));

    if (post != nullptr) {
        // When the post-process grammar refuses the text, the joined result is kept.
        if (std::optional<std::string> processed = engine::apply(*post, spoken)) {
            spoken = std::move(*processed);
        }
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> spaceBeforeMark{
        {{" .", "."}, {" ,", ","}, {" !", "!"}, {" ?", "?"}, {" ;", ";"}, {" :", ":"}}};
    // This turns "five dollars ." into "five dollars." before the input's own spacing is
    // consulted.
    for (const auto& [from, to] : spaceBeforeMark) {
        spoken = replaceAll(spoken, from, to);
    }
    return collapseSpaces(post_process_punct(text, spoken));
}

} // namespace textnorm::fst::driver
