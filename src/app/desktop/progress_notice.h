#pragma once
// What the desktop tells the player about the stored progress, over everything else on screen:
// a damaged settings file set aside at start (said once, for the first seconds of the game),
// and a save that is failing (shown while it fails; the game goes on and tries again).
#include "platform/settings.h"

#include <string>
#include <vector>

namespace nl::desktop {

class ProgressNotices {
public:
    /// How long the notice of a reset progress stays, in seconds of the game's own clock.
    static constexpr double kResetSeconds = 10.0;

    /// Reads what the store met at start-up.
    void start(const Settings& settings);
    /// Draws the notices due at `now` (the world's unscaled time) in a window of w x h pixels;
    /// call inside the ImGui frame.
    void draw(const Settings& settings, double now, int w, int h);
    /// The texts drawn by the last draw (for --screenshot's list of texts).
    const std::vector<std::string>& drawnTexts() const { return drawn_; }

    /// The words of each notice (tests read them).
    static std::string resetText(const Settings& settings);
    static std::string saveFailedText(const Settings& settings);

private:
    std::string reset_;
    double resetUntil_ = -1;  ///< the first draw's time + kResetSeconds
    std::vector<std::string> drawn_;
};

}  // namespace nl::desktop
