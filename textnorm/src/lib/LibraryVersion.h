#pragma once

namespace textnorm {

// What nemo_version answers, in the library and in the program that forwards to it.
inline constexpr char libraryVersion[] = "0.3.0";

} // namespace textnorm
