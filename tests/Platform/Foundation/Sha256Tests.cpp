/*
 * Checks SHA-256 digests in lower-case hex against a table of known answers. Each message is
 * hashed by one update and again in pieces, as the cut must not change the result. The file test
 * takes the table's last entry, so the million-byte message has to stay last.
 */
#include "Platform/Foundation/Sha256.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

struct Vector {
    std::string message;
    const char* digest;
};

// The FIPS 180-4 examples, and lengths either side of the padding's block boundary.
const std::vector<Vector>& vectors() {
    // A block is 64 bytes, and the padding needs at least 9: one marker byte and an 8-byte length.
    // 55 bytes therefore fill one block exactly, the 56-byte third message spills into a second,
    // and 64 bytes leave a block of padding alone.
    static const std::vector<Vector> all{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    return all;
}

TEST(Sha256Test, DigestsMatchTheStandardsExamplesWhateverThePieces) {
    for (const Vector& vector : vectors()) {
        SCOPED_TRACE(vector.message.size());
        platform::Sha256 whole;
        whole.update(vector.message);
        EXPECT_EQ(whole.finishHex(), vector.digest);
        // Pieces that straddle every block boundary.
        platform::Sha256 pieces;
        // substr stops at the end of the text, so 55 bytes go in as 37 and 18. The empty message
        // gets no update at all and is finished from the starting state.
        for (std::size_t at = 0; at < vector.message.size(); at += 37) {
            pieces.update(std::string_view(vector.message).substr(at, 37));
        }
        EXPECT_EQ(pieces.finishHex(), vector.digest);
    }
}

TEST(Sha256Test, AFilesDigestIsThatOfItsBytes) {
    tamsel::testing::TemporaryDirectory folder;
    const auto file = folder.path() / "million";
    tamsel::testing::writeFile(file, vectors().back().message);
    EXPECT_EQ(platform::Sha256::ofFile(file), vectors().back().digest);
    EXPECT_THROW(platform::Sha256::ofFile(folder.path() / "missing"), platform::FileError);
}

} // namespace
