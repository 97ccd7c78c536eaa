#pragma once
// The no-display default: the House escape scenario played headless, its log printed as the
// runner prints it.
#include "app/desktop/app.h"

namespace nl::desktop {

/// The House's build index and the scenario file under content/.
inline constexpr int kHouseScene = 1;
inline constexpr const char* kHouseScenario = "scenarios/house-escape.txt";

/// Plays the scenario; returns the process exit code.
int playHeadless(const PlayOptions& options);

}  // namespace nl::desktop
