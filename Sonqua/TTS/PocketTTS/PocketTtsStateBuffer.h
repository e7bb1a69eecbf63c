#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ML/MultiArray.h"

// Half-precision model state buffers copied in and out in row-major order: as one block when the
// layout is contiguous, element by element through the strides of a four-dimensional one.
// Throws PocketTtsStateError.
namespace sonqua::pocket_tts_state_buffer {

// The buffer must be float16 and hold exactly as many elements as there are values.
void write(platform::MultiArray& buffer, const std::vector<std::uint16_t>& values, const std::string& name);
std::vector<std::uint16_t> read(const platform::MultiArray& buffer, const std::string& name);

} // namespace sonqua::pocket_tts_state_buffer
