#pragma once

namespace sonqua {

// The weight variant of the Parakeet unified encoders: the 8-bit or the 16-bit bundle.
enum class UnifiedEncoderPrecision { int8, fp16 };

} // namespace sonqua
