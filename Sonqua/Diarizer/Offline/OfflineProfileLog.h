#pragma once

#include <string>

namespace sonqua {

// The offline stages' timing lines, also written to standard error as "[Profiling] " + message so that
// a run can be profiled without the log. A failed write is logged as a warning under `category`.
void emitOfflineProfileLog(const std::string& message, const std::string& category);

} // namespace sonqua
