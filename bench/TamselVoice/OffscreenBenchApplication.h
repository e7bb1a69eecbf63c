#pragma once

namespace tamsel::app::bench {

// The program's one widgets application, on Qt's offscreen platform, made on first use.
void ensureOffscreenBenchApplication();

} // namespace tamsel::app::bench
