#pragma once

namespace textnorm::fst {

// OpenFst ends the process on its own errors unless told otherwise; with this, a failed
// operation marks its result with the error property instead. Idempotent and thread-safe;
// called before any OpenFst operation.
void useNonFatalOpenFstErrors();

} // namespace textnorm::fst
