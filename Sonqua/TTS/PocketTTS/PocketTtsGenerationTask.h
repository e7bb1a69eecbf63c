#pragma once

#include <memory>

#include "Platform/Concurrency/Task.h"

namespace sonqua {

// Starts `body` on a platform::Task that lives until the body returns, whether or not anybody holds it,
// so that dropping a handle never waits for a generation. The handle returned only serves to cancel.
std::weak_ptr<platform::Task> startDetachedGenerationTask(platform::Task::Body body);

} // namespace sonqua
