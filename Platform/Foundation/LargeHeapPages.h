#pragma once

namespace platform {

// Has the allocator grow the heap by one large reserve, advised for transparent huge pages, and keep
// blocks of up to 32 MiB on it instead of mapping each on its own. A short-lived process that builds
// many small records (the tool reading a long meeting) otherwise spends much of its time on the first
// touch of each fresh 4 KiB page, and on virtual machines a page fault is dear; a 2 MiB page takes one
// fault where there were 512. The reserve only takes address space: memory is committed as it is
// touched, in 2 MiB steps where the kernel has such pages to give.
//
// Call it first thing in main, before any other thread runs. Whether the reserve was advised: false
// where the allocator refuses the settings (a sanitizer's), the heap cannot grow in place, or the
// kernel has no transparent huge pages; the process then runs as it would have.
bool reserveHeapInLargePages();

} // namespace platform
