/*
 * Runs an array-backed and a disk-backed sample source through one table of copy cases, so that
 * both have to clip a request in the same way. The input is a ramp from 0 to 99, either handed
 * over in memory or written as raw floats to a temporary file and mapped from there. Further tests
 * cover empty input, a file whose size is no multiple of four, removal of the file while it is
 * mapped, and a missing file.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Audio/DiskBackedAudioSampleSource.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using tamsel::testing::TemporaryDirectory;

// Each value equals its own index, so a copied value tells which position it was read from.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 0.0f);
    return values;
}

std::filesystem::path writeRaw(const std::filesystem::path& file, const std::vector<float>& samples,
                               std::size_t extraBytes = 0) {
    // The stream is local, so it is flushed and closed by the time the caller gets the path back
    // and maps the file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * 4));
    for (std::size_t i = 0; i < extraBytes; ++i)
        out.put('\x7f');
    return file;
}

// What the destination holds after one copy into ten cells pre-filled with -1.
std::vector<float> copied(const AudioSampleSource& source, std::int64_t offset, std::int64_t count) {
    // No ramp value is negative, so a -1 in the result marks a cell that the copy did not write.
    std::vector<float> destination(10, -1.0f);
    source.copySamples(destination, offset, count);
    return destination;
}

// Both sources follow one contract; run it against each over the same 100 samples.
void expectCopyContract(const AudioSampleSource& source) {
    ASSERT_EQ(source.sampleCount(), 100);
    const std::vector<float> untouched(10, -1.0f);
    struct Case {
        std::int64_t offset;
        std::int64_t count;
        std::vector<float> expected;
    };
    // The count is clipped by the recording and by the destination: offset 95 leaves 100 - 95 = 5
    // samples to copy, while a count of 1000 stops at the ten cells.
    const std::vector<Case> cases{
        {0, 0, untouched},
        {0, -3, untouched},
        {-5, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // a negative offset reads from 0, destination not shifted
        {95, 10, {95, 96, 97, 98, 99, -1, -1, -1, -1, -1}},
        {100, 10, untouched},
        {250, 10, untouched},
        {40, 3, {40, 41, 42, -1, -1, -1, -1, -1, -1, -1}},
        {0, 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // never more than the destination holds
    };
    for (const Case& c : cases)
        EXPECT_EQ(copied(source, c.offset, c.count), c.expected) << c.offset << " " << c.count;
}

TEST(AudioSampleSourceTest, BothSourcesCopyWithinTheRecordingAndLeaveTheRestAlone) {
    expectCopyContract(ArrayAudioSampleSource(ramp(100)));

    TemporaryDirectory directory;
    const auto source = DiskBackedAudioSampleSource::mapFile(writeRaw(directory.path() / "a.raw", ramp(100)));
    expectCopyContract(source);
    EXPECT_EQ(source.mappedData().size(), 400u);
}

TEST(AudioSampleSourceTest, AnEmptySourceCopiesNothing) {
    TemporaryDirectory directory;
    // POSIX mmap refuses a length of zero, which makes an empty file a case of its own.
    const auto disk = DiskBackedAudioSampleSource::mapFile(writeRaw(directory.path() / "empty.raw", {}));
    const ArrayAudioSampleSource array({});
    for (const AudioSampleSource* source :
         {static_cast<const AudioSampleSource*>(&disk), static_cast<const AudioSampleSource*>(&array)}) {
        EXPECT_EQ(source->sampleCount(), 0);
        EXPECT_EQ(copied(*source, 0, 10), std::vector<float>(10, -1.0f));
    }
}

TEST(AudioSampleSourceTest, ATrailingPartialSampleIsIgnored) {
    TemporaryDirectory directory;
    // Three floats and three extra bytes make 15 bytes, and 15 / 4 gives 3 whole samples.
    const auto source =
        DiskBackedAudioSampleSource::mapFile(writeRaw(directory.path() / "odd.raw", ramp(3), 3));
    EXPECT_EQ(source.sampleCount(), 3);
    EXPECT_EQ(copied(source, 2, 5), (std::vector<float>{2, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(AudioSampleSourceTest, CleanupRemovesTheFileForEveryCopyWhileTheMappingStaysReadable) {
    TemporaryDirectory directory;
    const auto file = writeRaw(directory.path() / "shared.raw", ramp(100));
    const auto source = DiskBackedAudioSampleSource::mapFile(file);
    // The copy names the same file, so a cleanup through either object takes the file away for
    // both.
    const DiskBackedAudioSampleSource copy = source;
    EXPECT_EQ(copy.fileURL(), file);

    copy.cleanup();
    EXPECT_FALSE(std::filesystem::exists(file));
    // A second cleanup, or one after someone else removed the file, is harmless.
    source.cleanup();
    // On POSIX systems the pages of a removed file stay readable through a mapping that already
    // exists.
    EXPECT_EQ(copied(source, 7, 2), (std::vector<float>{7, 8, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(AudioSampleSourceTest, AFileThatCannotBeMappedIsAFileError) {
    TemporaryDirectory directory;
    EXPECT_THROW(DiskBackedAudioSampleSource::mapFile(directory.path() / "missing.raw"), platform::FileError);
}

} // namespace
} // namespace sonqua
