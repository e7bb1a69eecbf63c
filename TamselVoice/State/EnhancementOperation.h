#pragma once

namespace tamsel::app {

// How far the cloud-written notes of one meeting have got while the app generates them. A meeting with
// none has no generation under way and no failure to report.
enum class EnhancementOperation { preparing, generating, saving, preparationFailed, saveFailed };

} // namespace tamsel::app
