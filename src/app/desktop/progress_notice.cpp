/*
 * Builds the two messages about stored progress from the state of Settings and paints them on
 * ImGui's foreground list. start() fixes the reset message once; draw() then counts its time down
 * and asks afresh, at each call, whether saving fails. drawn_ is rebuilt by every draw, so
 * drawnTexts() gives what the last call put on screen.
 */
#include "app/desktop/progress_notice.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

namespace nl::desktop {

std::string ProgressNotices::resetText(const Settings& s) {
    if (s.warning().empty()) return "";
    std::string t = "Your saved progress could not be read, so the game starts from the beginning.";
    if (!s.damagedCopy().empty()) t += " The damaged file was kept as " + s.damagedCopy() + ".";
    else t += " The damaged file could not be set aside: " + s.path() + ".";
    return t;
}

std::string ProgressNotices::saveFailedText(const Settings& s) {
    if (!s.saveFailing()) return "";
    const std::string folder = std::filesystem::path(s.path()).parent_path().string();
    return "Your progress could not be saved in " + folder + " (" + s.saveFailure() + "). The game goes on and tries again.";
}

void ProgressNotices::start(const Settings& settings) {
    reset_ = resetText(settings);
    resetUntil_ = -1;
}

void ProgressNotices::draw(const Settings& settings, double now, int w, int h) {
    drawn_.clear();
    if (!reset_.empty()) {
        // The time starts at the first draw rather than in start(), so whatever passes between the
        // two does not count: a first draw at 0.5 s keeps the text until 10.5 s.
        if (resetUntil_ < 0) resetUntil_ = now + kResetSeconds;
        if (now < resetUntil_) drawn_.push_back(reset_);
        else reset_.clear();  // said once
    }
    if (std::string failed = saveFailedText(settings); !failed.empty()) drawn_.push_back(std::move(failed));
    if (drawn_.empty()) return;

    // The reset at the top of the window, the failing save small at its foot, over the screens.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float width = static_cast<float>(w), height = static_cast<float>(h);
    // A window 720 pixels high gives letters of 20.16 pixels; the clamp keeps them from 13 to 28.
    const float big = std::clamp(height * 0.028f, 13.0f, 28.0f);
    auto box = [&](const std::string& text, float size, bool top) {
        const float pad = size * 0.6f;
        const float boxW = std::min(width - 2 * pad, size * 40.0f);
        const ImVec2 m = font->CalcTextSizeA(size, FLT_MAX, boxW - 2 * pad, text.c_str());
        const float x0 = (width - boxW) * 0.5f, boxH = m.y + 2 * pad;
        const float y0 = top ? pad : height - pad - boxH;
        const ImVec2 a(x0, y0), b(x0 + boxW, y0 + boxH);
        dl->AddRectFilled(a, b, IM_COL32(20, 16, 14, 230), size * 0.3f);
        dl->AddRect(a, b, IM_COL32(220, 170, 60, 255), size * 0.3f, 0, 2.0f);
        dl->AddText(font, size, ImVec2(x0 + pad, y0 + pad), IM_COL32(255, 236, 200, 255), text.c_str(), nullptr, boxW - 2 * pad);
    };
    for (const std::string& text : drawn_) {
        // The text tells which box it is: once reset_ is cleared no drawn text equals it, since
        // empty texts are not pushed.
        const bool reset = text == reset_;
        box(text, reset ? big : big * 0.75f, reset);
    }
}

}  // namespace nl::desktop
