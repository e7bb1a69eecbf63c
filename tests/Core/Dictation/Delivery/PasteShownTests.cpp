#include "Core/Dictation/Delivery/PasteShown.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel {
namespace {

struct ShownCase {
    std::string before;
    std::string now;
    std::string words;
    bool shown;
};

TEST(PasteShownTests, TheFieldShowsThePasteOnlyWhenItChangedAndEndsWithTheWords) {
    const std::string longWords =
        "Ship the harbour plans today, then the crane schedule and the berth list for "
        "Thursday, and send the pilots their tide tables before noon.";
    const ShownCase cases[] = {
        {"Hello there", "Hello there ship it", " ship it", true},
        {"", "Ship it", "Ship it", true},
        // Unchanged: the paste has not landed, even when the field already ended with the same words.
        {"Hello there", "Hello there", " there", false},
        {"Ship it", "Ship it", "Ship it", false},
        // Changed by something else (the earlier clipboard, or the page itself).
        {"Hello there", "Hello theremy precious clipboard", " ship it", false},
        {"Hello there", "Hello", " ship it", false},
        // A read holds only the field's last characters: the words' tail is enough.
        {"", longWords.substr(40), longWords, true},
        {"", "the berth list", longWords, false},
        // A single-line field drops the words' line breaks.
        {"", "First lineSecond line", "First line\nSecond line", true},
        {"Notes:\n", "Notes:\nFirst line\r\nSecond line", "First line\nSecond line", true},
    };
    for (const ShownCase& item : cases) {
        EXPECT_EQ(pasteShown(item.before, item.now, item.words), item.shown)
            << "before «" << item.before << "» now «" << item.now << "» words «" << item.words << "»";
    }
}

} // namespace
} // namespace tamsel
