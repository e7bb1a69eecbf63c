/*
 * Checks typed reads of JSON members: the values they return and the exact messages they fail
 * with. The reader is a template over a failure policy; the policy here throws a JSONTestFailure
 * carrying the finished message, and jsonReadFailure catches it so that a table of cases can
 * compare text. A read of a nested value is given the path of its parent as the last argument,
 * which is how the message can name the whole way to it. The last test checks the integer
 * conversion on its own, which answers nullopt instead of raising.
 */
#include "Platform/Foundation/JSONFields.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;

// The failure a test format raises: the message as the shared wording makes it.
struct JSONTestFailure {
    std::string message;
};

// The reader calls raise with the dotted path and the problem. As raise is noreturn it has to
// leave by throwing; a version that returned would be undefined behaviour.
struct JSONTestFailurePolicy {
    [[noreturn]] static void raise(const std::string& where, const std::string& problem) {
        throw JSONTestFailure{jsonFieldMessage(where, problem)};
    }
};

using TestJSONFields = JSONFields<JSONTestFailurePolicy>;

// The message a read fails with; nullopt when it succeeds.
std::optional<std::string> jsonReadFailure(const std::function<void()>& read) {
    // Only JSONTestFailure is caught, so an exception of another type, such as one of
    // nlohmann::json's own, leaves this function and fails the test instead of passing for a read
    // failure.
    try {
        read();
    } catch (const JSONTestFailure& failure) {
        return failure.message;
    }
    return std::nullopt;
}

TEST(JSONFieldsTests, ReadsEachTypeStrictly) {
    const json document = json::parse(R"({"text": "hi", "flag": true, "count": -3, "big": 4294967296,
        "ratio": 0.5, "whole": 2, "names": ["a", "b"], "ids": [1, 2], "none": null})");
    EXPECT_EQ(TestJSONFields::required<std::string>(document, "text"), "hi");
    EXPECT_TRUE(TestJSONFields::required<bool>(document, "flag"));
    EXPECT_EQ(TestJSONFields::required<int>(document, "count"), -3);
    // 4294967296 is 2^32, more than 32 bits hold, so this fails if the value passes through a
    // narrower type on the way.
    EXPECT_EQ(TestJSONFields::required<std::int64_t>(document, "big"), 4294967296);
    EXPECT_EQ(TestJSONFields::required<double>(document, "ratio"), 0.5);
    EXPECT_EQ(TestJSONFields::required<float>(document, "whole"), 2.0f); // an integer is a number too
    EXPECT_EQ(TestJSONFields::required<std::vector<std::string>>(document, "names"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TestJSONFields::required<std::vector<int>>(document, "ids"), (std::vector<int>{1, 2}));
    // A null member and an absent one both read as nullopt.
    EXPECT_EQ(TestJSONFields::optional<std::string>(document, "none"), std::nullopt);
    EXPECT_EQ(TestJSONFields::optional<std::string>(document, "absent"), std::nullopt);
    EXPECT_EQ(TestJSONFields::optional<int>(document, "count"), -3);
}

TEST(JSONFieldsTests, FailuresNameTheDottedPathAndTheProblem) {
    const json document = json::parse(R"({"inputs": [{"name": 5, "shape": [1, "x"], "size": 2147483648,
        "scale": 1e39, "on": 1, "count": 1.5, "list": {}}], "flag": false})");
    const json& input = document["inputs"][0];
    // Gives "inputs[0]": the empty parent adds no leading dot, and the index follows in brackets.
    const std::string at = jsonElementPath(jsonMemberPath("", "inputs"), 0);
    struct Case {
        std::function<void()> read;
        std::string expected;
    };
    // A value of the wrong kind is named by its own path, while a missing member is quoted after
    // the path of its parent, or alone at the root. 2147483648 is one above the largest int and
    // 1e39 is above the largest float, about 3.4e38, so both are of the right kind and fail on
    // range alone.
    const Case cases[] = {
        {[&] { TestJSONFields::required<std::string>(input, "name", at); }, "inputs[0].name: expected text"},
        {[&] { TestJSONFields::required<std::string>(input, "label", at); },
         "inputs[0]: \"label\" is missing"},
        {[&] { TestJSONFields::required<std::string>(document, "title"); }, "\"title\" is missing"},
        {[&] { TestJSONFields::required<std::vector<int>>(input, "shape", at); },
         "inputs[0].shape[1]: expected an integer"},
        {[&] { TestJSONFields::required<int>(input, "size", at); },
         "inputs[0].size: the integer is out of range"},
        {[&] { TestJSONFields::required<float>(input, "scale", at); },
         "inputs[0].scale: the number is out of range"},
        {[&] { TestJSONFields::required<bool>(input, "on", at); }, "inputs[0].on: expected true or false"},
        {[&] { TestJSONFields::required<std::int64_t>(input, "count", at); },
         "inputs[0].count: expected an integer"},
        {[&] { TestJSONFields::required<double>(document, "flag"); }, "flag: expected a number"},
        {[&] { TestJSONFields::required<std::vector<int>>(input, "list", at); },
         "inputs[0].list: expected a list"},
        {[&] { TestJSONFields::optional<std::string>(document["inputs"], "name", "inputs"); },
         "inputs: expected an object"},
        {[&] { TestJSONFields::fail("inputs", "a format's own check"); }, "inputs: a format's own check"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(jsonReadFailure(item.read), item.expected);
    }
}

TEST(JSONFieldsTests, IntegersFitTheirTypeOrAreNothing) {
    EXPECT_EQ(jsonInteger<int>(json(2147483647)), 2147483647);
    // The expected value is a subtraction because the literal 2147483648 does not fit an int and
    // would take a wider type before the minus applies.
    EXPECT_EQ(jsonInteger<int>(json(-2147483648LL)), -2147483647 - 1);
    EXPECT_EQ(jsonInteger<int>(json(2147483648LL)), std::nullopt);
    // 2^63 is one above the largest int64_t; a plain cast would turn it negative.
    EXPECT_EQ(jsonInteger<std::int64_t>(json(std::uint64_t{1} << 63)), std::nullopt);
    EXPECT_EQ(jsonInteger<std::uint32_t>(json(-1)), std::nullopt);
    // The stored JSON type decides, not the value: 1.0 is held as floating point, so it is no
    // integer even though nothing would be lost.
    EXPECT_EQ(jsonInteger<int>(json(1.0)), std::nullopt);
    EXPECT_EQ(jsonInteger<int>(json(true)), std::nullopt);
    EXPECT_EQ(jsonInteger<int>(json("1")), std::nullopt);
}

} // namespace
} // namespace platform
