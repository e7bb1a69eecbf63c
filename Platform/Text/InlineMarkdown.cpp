#include "Platform/Text/InlineMarkdown.h"

#include <md4c-html.h>
#include <md4c.h>

namespace platform {
namespace {

// md4c parses whole documents. Text between two no-break spaces cannot open a block (a block marker
// must come first on its line, after plain spaces at most), and keeps the blanks at both of its ends,
// which a paragraph would otherwise lose; the two are taken off the runs again.
constexpr std::string_view inlineSentinel = "\xC2\xA0";
constexpr std::string_view inlineReplacementCharacter = "\xEF\xBF\xBD";
constexpr unsigned inlineMarkdownFlags =
    MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS;

bool sameInlineAttributes(const InlineMarkdownRun& first, const InlineMarkdownRun& second) {
    return first.emphasized == second.emphasized && first.stronglyEmphasized == second.stronglyEmphasized &&
           first.code == second.code && first.strikethrough == second.strikethrough &&
           first.link == second.link;
}

bool hasInlineAttributes(const InlineMarkdownRun& run) {
    return run.emphasized || run.stronglyEmphasized || run.code || run.strikethrough || run.link;
}

void appendInlineRun(std::vector<InlineMarkdownRun>& runs, InlineMarkdownRun run) {
    if (run.text.empty()) {
        return;
    }
    if (!runs.empty() && sameInlineAttributes(runs.back(), run)) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(std::move(run));
}

// An entity as the reader sees it ("&amp;" gives "&"). md4c leaves named entities to its renderer, whose
// table is reached only through rendering: the entity alone is a paragraph of one character, written
// with the renderer's four escapes, which are undone here. An unknown name stays as written.
std::string decodedEntity(std::string_view entity) {
    std::string html;
    const auto collect = [](const MD_CHAR* text, MD_SIZE size, void* output) {
        static_cast<std::string*>(output)->append(text, size);
    };
    if (md_html(entity.data(), static_cast<MD_SIZE>(entity.size()), collect, &html, 0, 0) != 0) {
        return std::string(entity);
    }
    constexpr std::string_view open = "<p>";
    constexpr std::string_view close = "</p>\n";
    if (!html.starts_with(open) || !html.ends_with(close)) {
        return std::string(entity);
    }
    const std::string_view escaped =
        std::string_view(html).substr(open.size(), html.size() - open.size() - close.size());
    std::string decoded;
    for (std::size_t index = 0; index < escaped.size();) {
        bool replaced = false;
        for (const auto& [escape, character] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                                {"&lt;", '<'},
                                                {"&gt;", '>'},
                                                {"&quot;", '"'}}) {
            if (escaped.substr(index).starts_with(escape)) {
                decoded += character;
                index += escape.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            decoded += escaped[index++];
        }
    }
    return decoded;
}

std::string attributeText(const MD_ATTRIBUTE& attribute) {
    std::string text;
    for (int index = 0; attribute.substr_offsets[index] < attribute.size; ++index) {
        const MD_OFFSET begin = attribute.substr_offsets[index];
        const std::string_view part(attribute.text + begin, attribute.substr_offsets[index + 1] - begin);
        switch (attribute.substr_types[index]) {
        case MD_TEXT_ENTITY:
            text += decodedEntity(part);
            break;
        case MD_TEXT_NULLCHAR:
            text += inlineReplacementCharacter;
            break;
        default:
            text += part;
            break;
        }
    }
    return text;
}

// The attributes in force while md4c walks one piece of text, and the runs read so far.
struct InlineMarkdownWalk {
    std::vector<InlineMarkdownRun> runs;
    int emphasis = 0;
    int strongEmphasis = 0;
    int code = 0;
    int strikethrough = 0;
    std::vector<std::string> links;
    bool foundOtherBlock = false;

    static InlineMarkdownWalk& of(void* userdata) { return *static_cast<InlineMarkdownWalk*>(userdata); }

    void append(std::string text) {
        InlineMarkdownRun run{std::move(text)};
        run.emphasized = emphasis > 0;
        run.stronglyEmphasized = strongEmphasis > 0;
        run.code = code > 0;
        run.strikethrough = strikethrough > 0;
        if (!links.empty()) {
            run.link = links.back();
        }
        appendInlineRun(runs, std::move(run));
    }
};

int enterInlineBlock(MD_BLOCKTYPE type, void* /*detail*/, void* userdata) {
    if (type != MD_BLOCK_DOC && type != MD_BLOCK_P) {
        InlineMarkdownWalk::of(userdata).foundOtherBlock = true;
    }
    return 0;
}

int leaveInlineBlock(MD_BLOCKTYPE /*type*/, void* /*detail*/, void* /*userdata*/) {
    return 0;
}

int changeInlineSpan(MD_SPANTYPE type, void* detail, void* userdata, int step) {
    InlineMarkdownWalk& walk = InlineMarkdownWalk::of(userdata);
    switch (type) {
    case MD_SPAN_EM:
        walk.emphasis += step;
        break;
    case MD_SPAN_STRONG:
        walk.strongEmphasis += step;
        break;
    case MD_SPAN_CODE:
        walk.code += step;
        break;
    case MD_SPAN_DEL:
        walk.strikethrough += step;
        break;
    case MD_SPAN_A:
        if (step > 0) {
            walk.links.push_back(attributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href));
        } else if (!walk.links.empty()) {
            walk.links.pop_back();
        }
        break;
    default:
        break;
    }
    return 0;
}

int enterInlineSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    return changeInlineSpan(type, detail, userdata, 1);
}

int leaveInlineSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    return changeInlineSpan(type, detail, userdata, -1);
}

int inlineText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    InlineMarkdownWalk& walk = InlineMarkdownWalk::of(userdata);
    switch (type) {
    case MD_TEXT_ENTITY:
        walk.append(decodedEntity(std::string_view(text, size)));
        break;
    case MD_TEXT_NULLCHAR:
        walk.append(std::string(inlineReplacementCharacter));
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        // Pieces hold no line break, so md4c has none to report; kept as one should it find any.
        walk.append("\n");
        break;
    default:
        walk.append(std::string(text, size));
        break;
    }
    return 0;
}

// The runs of text that holds no line break, or nullopt.
std::optional<std::vector<InlineMarkdownRun>> inlineRunsOfPiece(std::string_view piece) {
    if (piece.empty()) {
        return std::vector<InlineMarkdownRun>{};
    }
    std::string input;
    input.reserve(piece.size() + 2 * inlineSentinel.size());
    input.append(inlineSentinel).append(piece).append(inlineSentinel);

    MD_PARSER parser{};
    parser.flags = inlineMarkdownFlags;
    parser.enter_block = enterInlineBlock;
    parser.leave_block = leaveInlineBlock;
    parser.enter_span = enterInlineSpan;
    parser.leave_span = leaveInlineSpan;
    parser.text = inlineText;
    InlineMarkdownWalk walk;
    if (md_parse(input.data(), static_cast<MD_SIZE>(input.size()), &parser, &walk) != 0 ||
        walk.foundOtherBlock || walk.runs.empty()) {
        return std::nullopt;
    }
    // Both sentinels must have come back as plain text at the two ends, or the parse is not the text's.
    InlineMarkdownRun& first = walk.runs.front();
    if (hasInlineAttributes(first) || !first.text.starts_with(inlineSentinel)) {
        return std::nullopt;
    }
    first.text.erase(0, inlineSentinel.size());
    InlineMarkdownRun& last = walk.runs.back();
    if (hasInlineAttributes(last) || !last.text.ends_with(inlineSentinel)) {
        return std::nullopt;
    }
    last.text.erase(last.text.size() - inlineSentinel.size());
    std::erase_if(walk.runs, [](const InlineMarkdownRun& run) { return run.text.empty(); });
    return std::move(walk.runs);
}

} // namespace

std::optional<std::vector<InlineMarkdownRun>> inlineMarkdownRuns(std::string_view text) {
    // Without a character that can start inline syntax (or that md4c replaces, NUL) the text is one plain
    // run: most lines of a transcript are plain speech.
    using namespace std::string_view_literals;
    constexpr std::string_view inlineSyntaxCharacters = "\\`*_~[]!<&\r\n\0"sv;
    if (text.find_first_of(inlineSyntaxCharacters) == std::string_view::npos) {
        return text.empty() ? std::vector<InlineMarkdownRun>{}
                            : std::vector{InlineMarkdownRun{std::string(text)}};
    }
    // A line break would let the next line open a block, so each stretch between breaks is read on its
    // own and the breaks stay as plain text.
    std::vector<InlineMarkdownRun> runs;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        std::optional<std::vector<InlineMarkdownRun>> pieceRuns =
            inlineRunsOfPiece(text.substr(begin, end - begin));
        if (!pieceRuns) {
            return std::nullopt;
        }
        for (InlineMarkdownRun& run : *pieceRuns) {
            appendInlineRun(runs, std::move(run));
        }
        if (end == text.size()) {
            break;
        }
        appendInlineRun(runs, InlineMarkdownRun{std::string(1, text[end])});
        begin = end + 1;
    }
    return runs;
}

} // namespace platform
