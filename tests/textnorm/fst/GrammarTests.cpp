/*
 * Checks the way from gzip bytes to a usable grammar, stage by stage. Helpers build a small
 * machine in memory and compress it, and the tests hand the bytes to gunzip, Grammar::read or
 * load_gz. The first two report bad input through an empty or null result, whereas load_gz ends
 * the process, so its failures need death tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <zlib.h>

#include "textnorm/src/fst/Gzip.h"
#include "textnorm/src/fst/LoadGz.h"
#include "textnorm/src/fst/openfst/Engine.h"

namespace textnorm::fst {
namespace {

std::vector<unsigned char> gzip(const std::string& content) {
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete;
    // the vector is then cut to the bytes written.
    std::vector<unsigned char> member(deflateBound(&stream, content.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = member.data();
    stream.avail_out = static_cast<uInt>(member.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    return member;
}

// Writes the OpenFst binary format field by field (little-endian), so that the reader is
// tested against the format rather than against OpenFst's own writer.
class BinaryWriter {
public:
    template <typename T> BinaryWriter& put(T value) {
        char bytes[sizeof(T)];
        // The bytes are copied in the host's order, so the output is little-endian only on a
        // little-endian host, and T must be trivially copyable.
        std::memcpy(bytes, &value, sizeof(T));
        data_.append(bytes, sizeof(T));
        return *this;
    }
    BinaryWriter& text(const std::string& value) {
        put<std::int32_t>(static_cast<std::int32_t>(value.size()));
        data_ += value;
        return *this;
    }
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// Values a test can override to break one property at a time; machine() still writes two states
// whatever stateCount says.
struct Header {
    std::string fstType = "vector";
    std::string arcType = "standard";
    std::int64_t start = 0;
    std::int64_t stateCount = 2;
};

// A two-state machine reading "a" and writing "b".
std::string machine(const Header& header = {}, std::int32_t target = 1) {
    BinaryWriter writer;
    writer.put<std::int32_t>(2125659606).text(header.fstType).text(header.arcType);
    writer.put<std::int32_t>(2).put<std::int32_t>(0).put<std::uint64_t>(0x3); // version, flags, properties
    writer.put<std::int64_t>(header.start).put<std::int64_t>(header.stateCount).put<std::int64_t>(0);
    writer.put<float>(std::numeric_limits<float>::infinity())
        .put<std::int64_t>(1); // state 0: not final, one transition
    writer.put<std::int32_t>('a').put<std::int32_t>('b').put<float>(0.5f).put<std::int32_t>(target);
    writer.put<float>(0.0f).put<std::int64_t>(0); // state 1: final
    return writer.data();
}

TEST(Grammar, LoadsAGzipMemberOfTheBinaryFormat) {
    const auto grammar = load_gz(gzip(machine()));
    EXPECT_EQ(grammar->stateCount(), 2);
    EXPECT_EQ(engine::apply(*grammar, "a"), "b");
    EXPECT_EQ(engine::apply(*grammar, "b"), std::nullopt);
}

// A gzip trailer is a 4-byte CRC followed by a 4-byte length. Dropping 4 bytes loses the length,
// and the byte at size - 6 lies inside the CRC.
TEST(Grammar, GunzipRejectsWhatIsNotOneCompleteMember) {
    const std::vector<unsigned char> member = gzip("some content");
    EXPECT_EQ(gunzip(member), "some content");
    EXPECT_EQ(gunzip(std::span(member).first(member.size() - 4)), std::nullopt); // trailer cut off
    const std::vector<unsigned char> plain = {'n', 'o', 't', ' ', 'g', 'z'};
    EXPECT_EQ(gunzip(plain), std::nullopt);
    std::vector<unsigned char> corrupt = member;
    corrupt[member.size() - 6] ^= 0xFF; // the checksum no longer matches
    EXPECT_EQ(gunzip(corrupt), std::nullopt);
}

TEST(Grammar, ReadRejectsOtherTypesAndBrokenBodies) {
    EXPECT_NE(Grammar::read(machine()), nullptr);
    const std::string whole = machine();
    // Cutting 3 bytes damages state 1's transition count. With stateCount 3 the data ends after
    // two states, start 2 and target 7 lie outside states 0 and 1, and a count of 2^60 must be
    // refused although the header itself is well formed.
    const std::vector<std::string> broken = {
        "",
        "not an FST at all",
        whole.substr(0, whole.size() - 3),
        machine({.fstType = "const"}),
        machine({.arcType = "log"}),
        machine({.stateCount = 3}),
        machine({.start = 2}),
        machine({}, /*target=*/7),
        machine({.stateCount = std::int64_t{1} << 60}),
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        EXPECT_EQ(Grammar::read(broken[i]), nullptr) << "case " << i;
    }
}

using GrammarDeathTest = ::testing::Test;

TEST_F(GrammarDeathTest, BrokenMembersEndTheProcessNamingTheCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<unsigned char> plain = {'n', 'o', 't', ' ', 'g', 'z'};
    EXPECT_DEATH(load_gz(plain), "bundled grammar is valid gzip");
    // This member decompresses, so the failure comes from the grammar reader and carries the other
    // message.
    EXPECT_DEATH(load_gz(gzip(machine({.arcType = "log"}))), "bundled grammar is valid OpenFST binary");
}

} // namespace
} // namespace textnorm::fst
