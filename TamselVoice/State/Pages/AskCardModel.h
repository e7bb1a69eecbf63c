#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Cloud/Ask/AskCitation.h"

namespace tamsel::app {

class AppState;

// What the search page's ask card shows of an answer across meetings, decided without a display.
namespace AskCardModel {

// One piece of an answer: plain text, or a chip (empty text) for one citation.
struct Piece {
    std::string text;
    std::optional<AskCitation> citation;

    friend bool operator==(const Piece&, const Piece&) = default;
};

// The answer cut at its citation markers "[P" n "]", citation after citation in list order, from a
// cursor that only moves forward: every marker of a citation at or after the cursor becomes a chip; a
// marker behind the cursor, or of no citation, stays in the text. Empty texts between chips are kept.
std::vector<Piece> citedText(std::string_view text, const std::vector<AskCitation>& citations);

// "<title> · <at>", or "<title> · notes" for a passage of the notes (no start).
std::string chipLabel(const AskCitation& citation);

// A chip's click: opens the cited meeting on its transcript at the passage, or on its enhanced notes
// for a passage of the notes (clearing any transcript focus).
void openCitation(AppState& state, const AskCitation& citation);

// "Searched for: a, b"; none without queries.
std::optional<std::string> searchedFor(const std::vector<std::string>& queries);

} // namespace AskCardModel

// The flow of the ask card's answer: children left to right in rows, a child that does not fit the rest
// of a row starting the next one (the first of a row always at x 0, however wide), rows `spacing` apart
// and as tall as their tallest child, tops aligned. Keeps nothing between passes.
namespace WrapFlow {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Layout {
    // The proposed width itself (0 when unspecified), and the rows' total height.
    Size size;
    std::vector<Point> positions;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// `sizeOf(i, width)` is child i's size when proposed `width` (none: unspecified) and any height.
Layout layout(std::optional<double> width, std::size_t count, double spacing,
              const std::function<Size(std::size_t, std::optional<double>)>& sizeOf);

} // namespace WrapFlow

} // namespace tamsel::app
