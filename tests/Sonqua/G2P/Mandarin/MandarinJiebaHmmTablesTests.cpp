/*
 * Exercises the three tables of jieba's hidden Markov model: start scores, transition scores and
 * emission scores per character. The bytes decode into rows of four doubles, one for each state,
 * and encode back to single-precision floats. Start is fixed at 16 bytes and transitions at 64,
 * while emissions are a run of 20-byte records, each a code point with four floats. Bad table
 * bytes give LoadError, values of the wrong shape std::invalid_argument, and files that cannot be
 * read platform::FileError.
 */
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmmTables.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/G2P/Mandarin/JiebaHmmState.h"
#include "tests/Sonqua/G2P/Mandarin/LittleEndianBytes.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using testing::emitRecord;
using testing::floatBytes;

const std::string goodStart = floatBytes({-0.5f, -1e30f, -1e30f, -1.0f});
// Sixteen floats make the required 64 bytes. -0.25 is exact in binary, so the decoded double can
// be compared with a plain literal.
const std::string goodTrans = floatBytes(std::vector<float>(16, -0.25f));

// The description of the LoadError that `body` throws, or "loaded".
template <typename Body> std::string tablesLoadError(Body body) {
    // Only LoadError turns into text. A FileError or another exception escapes and fails the test,
    // unless the test expects it.
    try {
        body();
    } catch (const MandarinJiebaHmmTables::LoadError& error) {
        return error.what();
    }
    return "loaded";
}

TEST(MandarinJiebaHmmTablesTests, DecodesTheThreeByteBlocks) {
    std::string trans;
    // Each cell gets its own value, -(4 * from + to), so swapped rows and columns would be
    // noticed: [3][0] must be -12, where a transposed read gives -3.
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            trans += floatBytes({static_cast<float>(-(4 * from + to))});
        }
    }
    // 中 occurs twice to show which record wins, and U+20000 needs four bytes as a UTF-8 key.
    const std::string emit = emitRecord(U'中', {-1, -2, -3, -4}) + emitRecord(U'国', {-5, -6, -7, -8}) +
                             emitRecord(U'中', {-9, -10, -11, -12}) + emitRecord(0x20000, {-1, -1, -1, -1});
    const MandarinJiebaHmmTables tables(goodStart, trans, emit);
    // The literals -1e30f keep their suffix because the stored float, widened to double, differs
    // from the double -1e30.
    EXPECT_EQ(tables.start(), (MandarinJiebaHmmTables::Row{-0.5, -1e30f, -1e30f, -1.0}));
    EXPECT_EQ(tables.trans()[1][2], -6.0); // from middle to end: byte 16 * 1 + 4 * 2
    EXPECT_EQ(tables.trans()[3][0], -12.0);
    // Four records but three characters, since the second 中 replaces the first.
    EXPECT_EQ(tables.emit().size(), 3u);
    EXPECT_EQ(tables.emit().at("中"), (MandarinJiebaHmmTables::Row{-9, -10, -11, -12})); // the later record
    EXPECT_EQ(tables.emit().at("\U00020000"), (MandarinJiebaHmmTables::Row{-1, -1, -1, -1}));
    // No records at all is valid, as zero is a multiple of 20.
    EXPECT_TRUE(MandarinJiebaHmmTables(goodStart, goodTrans, "").emit().empty());
}

TEST(MandarinJiebaHmmTablesTests, NamesTheFirstFaultyTable) {
    struct Case {
        std::string start, trans, emit;
        std::string expected;
    };
    // Tables are judged in the order start, transitions, emissions: the first case also has a bad
    // emission table, yet start is named. Within the emissions the length is checked for whole
    // records, and then a code point fails if it is a surrogate (U+D800 to U+DFFF) or above
    // U+10FFFF. A good first record does not hide a bad second one.
    const std::vector<Case> cases{
        {goodStart.substr(0, 12), goodTrans, "x", "Jieba HMM table start has size 12 bytes, expected 16"},
        {goodStart + "x", goodTrans, "", "Jieba HMM table start has size 17 bytes, expected 16"},
        {goodStart, goodTrans + "x", "x", "Jieba HMM table trans has size 65 bytes, expected 64"},
        {goodStart, "", "", "Jieba HMM table trans has size 0 bytes, expected 64"},
        {goodStart, goodTrans, std::string(21, '\0'),
         "Jieba HMM table emit (size not a multiple of 20) is truncated"},
        {goodStart, goodTrans, emitRecord(U'中', {0, 0, 0, 0}) + emitRecord(0xD800, {0, 0, 0, 0}),
         "Jieba HMM table emit codepoint U+D800 is truncated"},
        {goodStart, goodTrans, emitRecord(0xDFFF, {0, 0, 0, 0}),
         "Jieba HMM table emit codepoint U+DFFF is truncated"},
        {goodStart, goodTrans, emitRecord(0x110000, {0, 0, 0, 0}),
         "Jieba HMM table emit codepoint U+110000 is truncated"},
        {goodStart, goodTrans, emitRecord(0xFFFFFFFF, {0, 0, 0, 0}),
         "Jieba HMM table emit codepoint U+FFFFFFFF is truncated"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tablesLoadError([&] { MandarinJiebaHmmTables(c.start, c.trans, c.emit); }), c.expected);
    }
    // The case is kept next to the text, so a caller can tell errors apart without parsing the
    // message.
    EXPECT_EQ(MandarinJiebaHmmTables::LoadError::wrongSize("start", 16, 12).errorCase(),
              MandarinJiebaHmmTables::LoadError::Case::wrongSize);
}

TEST(MandarinJiebaHmmTablesTests, EncodesWhatItDecodes) {
    // -0.1 and -0.3 are not exact in single precision while the whole numbers are, so both kinds
    // of round trip are covered. -3.14e38 lies close to the limit of a float and must not
    // overflow.
    const MandarinJiebaHmmTables tables(
        {-0.1, -2.0, -3.0, -4.0},
        {{-1, -2, -3, -4}, {-5, -6, -7, -8}, {-9, -10, -11, -12}, {-13, -14, -15, -16}},
        {{"国", {-1, -2, -3, -4.5}}, {"中", {-0.3, -1e38, -3.14e38, 0}}, {"a", {1, 2, 3, 4}}});
    // The emissions are held without a defined order, so sorting the records is what makes the
    // bytes the same each time.
    const MandarinJiebaHmmTables::Encoded bytes = tables.encoded();
    EXPECT_EQ(bytes.start.size(), 16u);
    EXPECT_EQ(bytes.trans.size(), 64u);
    // Records sorted by scalar: "a", then 中 (U+4E2D), then 国 (U+56FD).
    EXPECT_EQ(bytes.emit, emitRecord(U'a', {1, 2, 3, 4}) + emitRecord(U'中', {-0.3f, -1e38f, -3.14e38f, 0}) +
                              emitRecord(U'国', {-1, -2, -3, -4.5}));

    const MandarinJiebaHmmTables decoded(bytes.start, bytes.trans, bytes.emit);
    EXPECT_EQ(decoded.start()[0], static_cast<double>(-0.1f)); // narrowed to single precision
    EXPECT_EQ(decoded.trans(), tables.trans());
    EXPECT_EQ(decoded.emit().at("中")[0], static_cast<double>(-0.3f));
    // Whole numbers and -4.5 survive the narrowing, so this row is equal to the original, unlike
    // the one for 中.
    EXPECT_EQ(decoded.emit().at("国"), tables.emit().at("国"));
    // Precision is lost just once: encoding the decoded tables again gives identical bytes.
    EXPECT_EQ(decoded.encoded().emit, bytes.emit);
}

TEST(MandarinJiebaHmmTablesTests, RejectsValuesOfTheWrongShape) {
    const std::vector<double> start{0, 0, 0, 0};
    const std::vector<std::vector<double>> trans(4, std::vector<double>(4, 0.0));
    const std::unordered_map<std::string, std::vector<double>> emit{{"中", {0, 0, 0, 0}}};
    // Shows that the base values are accepted, so each throw below comes from the one argument
    // that was changed.
    EXPECT_NO_THROW(MandarinJiebaHmmTables(start, trans, emit));
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0}, trans, emit), std::invalid_argument);
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0, 0, 0}, trans, emit), std::invalid_argument);
    EXPECT_THROW(MandarinJiebaHmmTables(start, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, emit),
                 std::invalid_argument);
    // Four rows are not enough; each row must have four columns too, and here the last has three.
    EXPECT_THROW(MandarinJiebaHmmTables(start, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}}, emit),
                 std::invalid_argument);
    EXPECT_THROW(MandarinJiebaHmmTables(start, trans, {{"中", {0, 0, 0}}}), std::invalid_argument);
    // A record has room for one code point, so a key must be exactly one character; two characters
    // and the empty string are refused.
    EXPECT_THROW(MandarinJiebaHmmTables(start, trans, {{"中国", {0, 0, 0, 0}}}), std::invalid_argument);
    EXPECT_THROW(MandarinJiebaHmmTables(start, trans, {{"", {0, 0, 0, 0}}}), std::invalid_argument);
}

TEST(MandarinJiebaHmmTablesTests, StatesHaveTheirRowIndexes) {
    // The raw value is the index used in the table rows, so begin is column 0 and single column 3.
    // Numbers outside 0 to 3 give no state.
    EXPECT_EQ(jiebaHmmStateFromRawValue(0), JiebaHmmState::begin);
    EXPECT_EQ(jiebaHmmStateFromRawValue(3), JiebaHmmState::single);
    EXPECT_EQ(jiebaHmmStateFromRawValue(4), std::nullopt);
    EXPECT_EQ(jiebaHmmStateFromRawValue(-1), std::nullopt);
}

// GoogleTest makes a new fixture object for each test, so each starts with its own directory and
// without files from another.
class MandarinJiebaHmmTablesLoadTest : public ::testing::Test {
protected:
    // Writing a name again replaces the file, which lets a test repair one table and move on to
    // the next.
    void write(const std::string& name, const std::string& bytes) {
        tamsel::testing::writeFile(directory_.path() / name, bytes);
    }

    // A file of `size` zero bytes that takes no room on the disk.
    void writeSparse(const std::string& name, std::uintmax_t size) {
        // resize_file needs an existing file, so an empty one is created first.
        write(name, "");
        std::filesystem::resize_file(directory_.path() / name, size);
    }

    std::string loadError() {
        return tablesLoadError([&] { MandarinJiebaHmmTables::load(directory_.path()); });
    }

    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(MandarinJiebaHmmTablesLoadTest, ReadsTheThreeFiles) {
    write("jieba_hmm_start.bin", goodStart);
    write("jieba_hmm_trans.bin", goodTrans);
    write("jieba_hmm_emit.bin", emitRecord(U'中', {-1, -2, -3, -4}));
    const MandarinJiebaHmmTables tables = MandarinJiebaHmmTables::load(directory_.path());
    // Index 3 reads the last of the four floats, so a file cut short or read at a wrong offset
    // would show here.
    EXPECT_EQ(tables.start()[3], -1.0);
    EXPECT_EQ(tables.trans()[2][1], -0.25);
    EXPECT_EQ(tables.emit().at("中")[3], -4.0);
}

TEST_F(MandarinJiebaHmmTablesLoadTest, ReadsFixedSizeFilesOnlyAtTheirSize) {
    // The other two tables are valid, so the start table alone can cause the first error.
    write("jieba_hmm_trans.bin", goodTrans);
    write("jieba_hmm_emit.bin", "");
    // Far more than memory holds: sized, never read, and named with its real size.
    writeSparse("jieba_hmm_start.bin", std::uintmax_t{1} << 40);
    EXPECT_EQ(loadError(), "Jieba HMM table start has size 1099511627776 bytes, expected 16");
    write("jieba_hmm_start.bin", goodStart.substr(0, 12));
    EXPECT_EQ(loadError(), "Jieba HMM table start has size 12 bytes, expected 16");
    // With start repaired, the load gets as far as the transitions, whose size is checked in the
    // same way.
    write("jieba_hmm_start.bin", goodStart);
    writeSparse("jieba_hmm_trans.bin", std::uintmax_t{1} << 40);
    EXPECT_EQ(loadError(), "Jieba HMM table trans has size 1099511627776 bytes, expected 64");
    write("jieba_hmm_trans.bin", goodTrans);
    // Just over 64 MiB. The size is also no multiple of 20, yet the error is a FileError, so the
    // file is turned away while being read, before its records are judged.
    writeSparse("jieba_hmm_emit.bin", 64 * 1024 * 1024 + 20);
    EXPECT_THROW(MandarinJiebaHmmTables::load(directory_.path()), platform::FileError);
}

TEST_F(MandarinJiebaHmmTablesLoadTest, FileErrorsComeInFileOrderBeforeTableFaults) {
    // Two tables have bad contents and the transition file is missing, so the type of the error
    // tells which check comes first.
    write("jieba_hmm_start.bin", goodStart.substr(0, 12));
    write("jieba_hmm_emit.bin", "x");
    // The transition file cannot be read: that ends the load before the start table is judged.
    try {
        MandarinJiebaHmmTables::load(directory_.path());
        FAIL() << "loaded";
    } catch (const platform::FileError& error) {
        // Just fragments of the message are compared: the wording and the file name, not the full
        // path.
        EXPECT_NE(std::string(error.what()).find("cannot read"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("jieba_hmm_trans.bin"), std::string::npos) << error.what();
    }
    // A directory under the file's name exists but cannot be read as a file, and it must give the
    // same error type as a missing one.
    std::filesystem::create_directory(directory_.path() / "jieba_hmm_trans.bin");
    EXPECT_THROW(MandarinJiebaHmmTables::load(directory_.path()), platform::FileError);
}

} // namespace
} // namespace sonqua
