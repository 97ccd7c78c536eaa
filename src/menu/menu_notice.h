#pragma once
// The menus' one-line notices: what the player is told when a page or a level cannot be opened.
#include "platform/ui.h"

#include <string>

namespace nl::menu {

/// How long a notice stays, in seconds of game time.
inline constexpr float kNoticeSeconds = 4.0f;

/// What the store and web buttons say: the page opening, or no browser for it.
inline std::string browserNotice(const std::string& url, bool opened) {
    if (url.empty()) return "This link is not available.";
    if (opened) return "Opening " + url + " in your browser...";
    return "No browser could be opened. The page is " + url;
}

/// What a level button says when its level is missing from the game.
inline std::string missingLevelNotice(int sceneIndex) {
    return "Level " + std::to_string(sceneIndex) + " is not available yet.";
}

inline void showNotice(Text& notice, std::string text) {
    notice.setText(std::move(text));
    notice.object().setActive(true);
}

}  // namespace nl::menu
