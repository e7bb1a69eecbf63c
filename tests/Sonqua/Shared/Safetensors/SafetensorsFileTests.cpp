/*
 * Checks the reader of safetensors files: eight bytes of little-endian header length, a JSON
 * header, then the tensor data. Files are built in memory, and parse either returns entries whose
 * positions count from the start of the file or throws an error naming the failed check. The tests
 * cover the accepted oddities, each refusal with its message and numbers, which of several bad
 * entries is reported, and headers the JSON parser rejects.
 */
#include "Sonqua/Shared/Safetensors/SafetensorsFile.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/SafetensorsWriter.h"

namespace sonqua {
namespace {

using tamsel::testing::safetensorsBytes;

// Serves both as the limit reported for an oversized header length and as the value at which an
// overflowing tensor end saturates.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

TEST(SafetensorsFileTest, KeepsEachTensorsDtypeShapeAndSpanWithinTheBytes) {
    // Members that describe no tensor are passed over, whether an object like __metadata__ or a
    // plain number. Numbers are read leniently: in the shape of "a", true counts as 1 and 2.75 is
    // cut to 2, and its end offset 4.5 becomes 4. The dtype is kept as text without being checked.
    const std::string header = R"({"__metadata__":{"format":"pt"},"note":5,)"
                               R"("b":{"dtype":"I64","shape":[1],"data_offsets":[4,12]},)"
                               R"("a":{"dtype":"anything","shape":[2,true,2.75],"data_offsets":[0,4.5]},)"
                               R"("empty":{"dtype":"F32","shape":[],"data_offsets":[12,12]}})";
    const std::string data = "wxyz" + tamsel::testing::littleEndianBytes(-7);
    const SafetensorsFile file = SafetensorsFile::parse(safetensorsBytes(header, data));
    // Offsets in the header count from the end of the header, those in the entries from the start
    // of the file. Tensor "b" at [4,12] therefore starts at dataStart + 4 and spans 8 bytes.
    const std::size_t dataStart = 8 + header.size();

    ASSERT_EQ(file.entries().size(), 3U);
    EXPECT_EQ(file.entries().at("a"), (SafetensorsEntry{"anything", {2, 1, 2}, dataStart, 4}));
    EXPECT_EQ(file.entries().at("b"), (SafetensorsEntry{"I64", {1}, dataStart + 4, 8}));
    // An empty span may sit exactly at the end of the data: start and end are both 12, the data's
    // full size.
    EXPECT_EQ(file.entries().at("empty"), (SafetensorsEntry{"F32", {}, dataStart + 12, 0}));
    EXPECT_EQ(file.data(file.entries().at("a")), "wxyz");
    EXPECT_EQ(file.data(file.entries().at("b")), tamsel::testing::littleEndianBytes(-7));
    EXPECT_EQ(file.bytes().size(), dataStart + data.size());
}

struct RefusedTensorFile {
    const char* name;
    std::string bytes;
    SafetensorsError::Case check;
    std::string message;
    // Both numbers are compared for just four of the checks, so rows for the other checks can
    // leave them at zero or use them differently.
    std::int64_t expected = 0;
    std::int64_t actual = 0;
};

// Wraps one tensor named "t" in a header. The entry is pasted in as raw text so that it can break
// the format, and the ten default data bytes are what the overflow rows count against.
std::string withEntry(std::string_view entry, std::string_view data = "0123456789") {
    return safetensorsBytes(R"({"t":)" + std::string(entry) + "}", data);
}

TEST(SafetensorsFileTest, NamesTheFailedCheckWithItsValues) {
    // What the two numbers mean depends on the check. For the header of 100 they are the file's 50
    // bytes (8 + 42) and the stated length, without the prefix; for a negative span they are start
    // and end, 10 and 5. The float offsets 9.3e18 and 9.4e18 lie above 2^63, about 9.22e18, so
    // they must be refused before conversion to a 64-bit integer.
    const std::vector<RefusedTensorFile> files{
        {"seven bytes", "1234567", SafetensorsError::tooSmall, "too small", 8, 7},
        {"length of 2^63", safetensorsBytes(std::uint64_t{1} << 63, "{}", ""),
         SafetensorsError::headerLengthTooLarge, "header length 9223372036854775808 exceeds Int.max",
         int64Max, 10},
        {"header of 100 in 50 bytes", safetensorsBytes(100, std::string(42, ' '), ""),
         SafetensorsError::headerOverflow, "header overflow", 50, 100},
        {"empty array", safetensorsBytes("[]", ""), SafetensorsError::headerNotObject,
         "header is not a JSON object"},
        {"entry without dtype", withEntry(R"({"shape":[1],"data_offsets":[0,4]})"),
         SafetensorsError::malformedEntry, "malformed entry 't'"},
        {"three offsets", withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":[0,4,8]})"),
         SafetensorsError::malformedEntry, "malformed entry 't'"},
        {"text in the shape", withEntry(R"({"dtype":"F32","shape":[1,"2"],"data_offsets":[0,4]})"),
         SafetensorsError::badShape, "bad shape for 't'"},
        {"shape beyond 64 bits", withEntry(R"({"dtype":"F32","shape":[1e300],"data_offsets":[0,4]})"),
         SafetensorsError::badShape, "bad shape for 't'"},
        {"text offset", withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":["0",4]})"),
         SafetensorsError::badOffsets, "bad offsets for 't'"},
        {"negative start", withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":[-4,4]})"),
         SafetensorsError::badOffsets, "bad offsets for 't'"},
        {"end beyond 64 bits",
         withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":[0,18446744073709551615]})"),
         SafetensorsError::badOffsets, "bad offsets for 't'"},
        {"start of 2^63 as a float",
         withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":[9.3e18,9.4e18]})"),
         SafetensorsError::badOffsets, "bad offsets for 't'"},
        {"end before start", withEntry(R"({"dtype":"F32","shape":[1],"data_offsets":[10,5]})"),
         SafetensorsError::negativeSpan, "negative span for 't'", 10, 5},
        {"end one past the file", withEntry(R"({"dtype":"F32","shape":[],"data_offsets":[0,11]})"),
         SafetensorsError::tensorOverflowsFile, "tensor 't' overflows file", 0, 0},
        {"largest end", withEntry(R"({"dtype":"F32","shape":[],"data_offsets":[0,9223372036854775807]})"),
         SafetensorsError::tensorOverflowsFile, "tensor 't' overflows file", 0, int64Max},
    };
    for (const RefusedTensorFile& file : files) {
        try {
            SafetensorsFile::parse(file.bytes);
            // Non-fatal, so the remaining rows still run. Another exception type is not caught
            // here and fails the test.
            ADD_FAILURE() << file.name << ": accepted";
        } catch (const SafetensorsError& error) {
            EXPECT_EQ(error.check(), file.check) << file.name;
            EXPECT_EQ(error.message(), file.message) << file.name;
            if (file.check == SafetensorsError::tooSmall ||
                file.check == SafetensorsError::headerLengthTooLarge ||
                file.check == SafetensorsError::headerOverflow ||
                file.check == SafetensorsError::negativeSpan) {
                EXPECT_EQ(error.expected(), file.expected) << file.name;
                EXPECT_EQ(error.actual(), file.actual) << file.name;
            }
            // These rows can't state their numbers up front, because they depend on the header's
            // length. In them, the row's actual value only tells the saturated case from the
            // ordinary one.
            if (file.check == SafetensorsError::tensorOverflowsFile) {
                const auto length = static_cast<std::int64_t>(file.bytes.size());
                EXPECT_EQ(error.expected(), length) << file.name;
                // Takes off the length prefix and the ten data bytes. For the end at 11 the file
                // has 72 bytes, which leaves a header of 54, and the tensor ends at 8 + 54 + 11 =
                // 73, one past the file.
                const std::int64_t headerLength = length - 8 - 10;
                // With the largest end, adding the data's start would overflow 64 bits, so the
                // reported end stays at the maximum.
                EXPECT_EQ(error.actual(), file.actual == int64Max ? int64Max : 8 + headerLength + 11)
                    << file.name;
            }
        }
    }
}

TEST(SafetensorsFileTest, TheFirstBadEntryInTheFilesOwnOrderIsTheOneReported) {
    // Sorted, "alpha" would come first; the file has "zeta" first.
    const std::string header = R"({"zeta":{"dtype":"F32","shape":["1"],"data_offsets":[0,4]},)"
                               R"("mid":{"dtype":"F32","shape":[1],"data_offsets":[0,4]},)"
                               R"("alpha":{"dtype":"F32","shape":[1],"data_offsets":[8,4]}})";
    // Two entries are bad, "zeta" by its shape and "alpha" by its span, and both sets of rules
    // must stop at the same one.
    for (const SafetensorsHeaderRules rules :
         {SafetensorsHeaderRules::permissive, SafetensorsHeaderRules::strict}) {
        try {
            SafetensorsFile::parse(safetensorsBytes(header, "0123"), rules);
            ADD_FAILURE() << "accepted";
        } catch (const SafetensorsError& error) {
            EXPECT_EQ(error.message(), "bad shape for 'zeta'");
        }
    }
}

TEST(SafetensorsFileTest, AHeaderThatIsNoJsonObjectOrArrayCarriesTheParsersText) {
    // The number and the quoted text are valid JSON, yet they are reported as a parse failure,
    // unlike the empty array above, which gets headerNotObject. The empty header makes a file of
    // exactly eight bytes, which passes the size check and fails only in the parser.
    for (const std::string header : {"not json", "5", "\"text\"", ""}) {
        try {
            SafetensorsFile::parse(safetensorsBytes(header, ""));
            ADD_FAILURE() << header << ": accepted";
        } catch (const SafetensorsError& error) {
            EXPECT_EQ(error.check(), SafetensorsError::headerNotJson) << header;
            // Just the prefix is fixed; what follows is the parser's own wording.
            EXPECT_TRUE(error.message().starts_with("header JSON parse failed: ")) << error.message();
            EXPECT_GT(error.detail().size(), 0U) << header;
        }
    }
}

} // namespace
} // namespace sonqua
