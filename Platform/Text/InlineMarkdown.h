#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One stretch of inline markdown whose characters carry the same attributes. `text` is what a reader
// sees: delimiters gone, backslash escapes and entities resolved, nothing escaped.
struct InlineMarkdownRun {
    std::string text;
    bool emphasized = false;
    bool stronglyEmphasized = false;
    bool code = false;
    bool strikethrough = false;
    // The destination of the link the run belongs to, as written.
    std::optional<std::string> link;

    friend bool operator==(const InlineMarkdownRun&, const InlineMarkdownRun&) = default;
};

// `text` read as CommonMark inline syntax with strikethrough ("~~"): emphasis, strong emphasis, code
// spans, links and autolinks. No block syntax starts ("# a", "> a", "1) a", "[a]: b" stay text), raw HTML
// stays text, and every blank and line break is kept. Images give their description as plain text.
// Adjacent runs always differ in some attribute. nullopt when the parser gives up on the text.
std::optional<std::vector<InlineMarkdownRun>> inlineMarkdownRuns(std::string_view text);

} // namespace platform
