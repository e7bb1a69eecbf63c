#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace textnorm::testing {

// One input and what a class parser gives for it (nullopt: the class declines).
struct Case {
    std::string_view input;
    std::optional<std::string> expected;
};

template <typename Parse> void expect_cases(Parse parse, std::initializer_list<Case> cases) {
    for (const Case& item : cases) {
        EXPECT_EQ(parse(item.input), item.expected) << "input: «" << item.input << "»";
    }
}

} // namespace textnorm::testing
