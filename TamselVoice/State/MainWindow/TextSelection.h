#pragma once

namespace tamsel::app {

// A selected range of text (a caret is a range of length 0), in the units the text widget counts.
struct TextSelection {
    int location = 0;
    int length = 0;

    // The saved range fitted to a text of `textLength`: a location beyond the end becomes the end, a
    // range running past the end stops there.
    static TextSelection clipped(TextSelection saved, int textLength);

    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

} // namespace tamsel::app
