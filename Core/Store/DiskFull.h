#pragma once

#include <exception>

namespace tamsel {

// Whether an error means the disk has no room left: a file the system would not let grow for want of
// space (or of the user's quota), or SQLite finding the disk full. Such a failure is the user's to mend,
// unlike most a file or the store reports, so it is worth telling apart.
bool isDiskFull(const std::exception_ptr& error);

} // namespace tamsel
