#include "Platform/Text/CaseMapping.h"

#include <functional>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CaseMappingTests, MapsWithRootRules) {
    struct Case {
        std::function<std::string(std::string_view)> map;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {lowercased, "\u00C0B \u0391", "\u00E0b \u03B1"},
        {lowercased, "I", "i"}, // no Turkish dotless i, whatever the locale
        {lowercased, "A\xFF", "a\uFFFD"},
        {uppercased, "stra\u00DFe", "STRASSE"},
        {uppercased, "", ""},
        {capitalized, "hello WORLD", "Hello World"},
        {capitalized, "it's o'neill-smith", "It's O'neill-Smith"},
        {capitalized, "\u01C6emal", "\u01C5emal"}, // digraph takes its title form, not its upper form
        {uppercasedFirstCharacter, "aBC def", "ABC def"},
        {uppercasedFirstCharacter, "\u00DFa", "SSa"},
        {uppercasedFirstCharacter, "e\u0301cole", "E\u0301cole"},
        {uppercasedFirstCharacter, "", ""},
        {uppercasedFirstCharacter, "a\xFF", "A\uFFFD"},
        {titlecasedFirstCharacter, "\u00E9lan", "\u00C9lan"},
        {titlecasedFirstCharacter, "e\u0301cole", "E\u0301cole"},
        {titlecasedFirstCharacter, "\u01C6emal", "\u01C5emal"},
        {titlecasedFirstCharacter, "\u00DFa", "Ssa"},
        {titlecasedFirstCharacter, "fooBAR", "FooBAR"},
        {titlecasedFirstCharacter, "1st", "1st"},
        {titlecasedFirstCharacter, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.map(c.text), c.expected) << c.text;
    }
}

} // namespace
} // namespace platform
