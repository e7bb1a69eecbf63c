// The heap's large reserve, checked in a fresh process whose allocator has not been set up otherwise.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Foundation/LargeHeapPages.h"

namespace platform {
namespace {

// The flags of the mapping that holds `address`, from the process's own map; empty when none does.
std::string mappingFlags(const void* address, std::uintptr_t& size) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            size = end - start;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line;
        }
    }
    return {};
}

bool advisedForLargePages(const void* address, std::uintptr_t minimumSize) {
    std::uintptr_t size = 0;
    return mappingFlags(address, size).find(" hg") != std::string::npos && size >= minimumSize;
}

// 0 when the reserve is taken and advised, and the records a caller then makes, small and large, lie in
// it; otherwise which check failed.
int reserveAndAllocate() {
    if (!reserveHeapInLargePages()) {
        return 1;
    }
    void* const end = sbrk(0);
    if (!advisedForLargePages(static_cast<char*>(end) - 1, std::uintptr_t{32} << 20)) {
        return 2;
    }
    // Small records fill the holes of what the process freed before they reach the reserve: a meeting's
    // worth of them does.
    std::vector<void*> blocks;
    for (int word = 0; word < 100'000; ++word) {
        blocks.push_back(std::malloc(48));
    }
    if (!advisedForLargePages(blocks.back(), std::uintptr_t{32} << 20)) {
        return 3;
    }
    // Large ones come from the reserve too, not from mappings of their own.
    for (const std::size_t size : {std::size_t{300} << 10, std::size_t{8} << 20}) {
        blocks.push_back(std::malloc(size));
        if (!advisedForLargePages(blocks.back(), std::uintptr_t{32} << 20) || sbrk(0) != end) {
            return 4;
        }
    }
    for (void* block : blocks) {
        std::free(block);
    }
    return 0;
}

TEST(LargeHeapPagesTest, TheHeapGrowsByOneAdvisedReserveThatHoldsSmallAndLargeBlocks) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes no settings";
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(reserveAndAllocate()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace platform
