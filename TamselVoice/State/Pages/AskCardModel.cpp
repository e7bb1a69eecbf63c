/*
 * Cuts an answer into text and citation chips, words and opens those chips, and places sized
 * children in wrapping rows. Whether a citation has a start decides both its label and the tab its
 * click opens, so the two agree. Only openCitation changes anything, through the state it is
 * given.
 */
#include "TamselVoice/State/Pages/AskCardModel.h"

#include <algorithm>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

std::vector<AskCardModel::Piece> AskCardModel::citedText(std::string_view text,
                                                         const std::vector<AskCitation>& citations) {
    std::vector<Piece> pieces;
    std::size_t cursor = 0;
    for (const AskCitation& citation : citations) {
        // The closing bracket keeps passage 1 from matching the start of "[P12]".
        const std::string marker = "[P" + std::to_string(citation.passage) + "]";
        for (std::size_t at = text.find(marker, cursor); at != std::string_view::npos;
             at = text.find(marker, cursor)) {
            // With citations 1 then 2, "A [P2] B [P1]" gives the text "A [P2] B " and a chip for
            // 1; the search for 2 then starts past its marker, which stays text.
            pieces.push_back({std::string(text.substr(cursor, at - cursor)), std::nullopt});
            pieces.push_back({std::string(), citation});
            cursor = at + marker.size();
        }
    }
    if (cursor < text.size()) {
        pieces.push_back({std::string(text.substr(cursor)), std::nullopt});
    }
    return pieces;
}

std::string AskCardModel::chipLabel(const AskCitation& citation) {
    return citation.meetingTitle + (citation.startMs ? " \u00B7 " + citation.at : " \u00B7 notes");
}

void AskCardModel::openCitation(AppState& state, const AskCitation& citation) {
    state.applySelection(WindowSelection::meeting(citation.meetingID));
    state.applyTranscriptFocusMs(citation.startMs);
    state.applyPageTab(citation.startMs ? PageTab::transcript : PageTab::enhanced);
}

std::optional<std::string> AskCardModel::searchedFor(const std::vector<std::string>& queries) {
    if (queries.empty()) {
        return std::nullopt;
    }
    std::string line = "Searched for: ";
    for (std::size_t index = 0; index < queries.size(); ++index) {
        line += (index > 0 ? ", " : "") + queries[index];
    }
    return line;
}

WrapFlow::Layout WrapFlow::layout(std::optional<double> width, std::size_t count, double spacing,
                                  const std::function<Size(std::size_t, std::optional<double>)>& sizeOf) {
    const double available = width.value_or(0);
    Layout result;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const Size child = sizeOf(index, width);
        // x already includes the gap after the previous child. At width 100 and spacing 10,
        // children 60 and 30 wide fill the row exactly, and a third starts the next one. With no
        // width proposed the limit is 0, so children of positive width take a row each.
        if (x > 0 && x + child.width > available) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.push_back({x, y});
        rowHeight = std::max(rowHeight, child.height);
        x += child.width + spacing;
    }
    result.size = {available, y + rowHeight};
    return result;
}

} // namespace tamsel::app
