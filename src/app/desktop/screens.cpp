#include "app/desktop/screens.h"

#include "app/desktop/rich_text.h"
#include "platform/ads.h"
#include "platform/front_end.h"
#include "platform/inventory.h"
#include "platform/markers.h"
#include "platform/physics.h"
#include "platform/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace nl::desktop {

namespace {

constexpr int kReadableFontSize = 17;
constexpr float kObjectiveFontSize = 21;

/// An objective prompt: a text among the level's "Objectives" (the interaction manager's list).
bool isObjectiveLine(const SceneObject& o) {
    const Transform* p = o.transform().parent();
    return p && p->object().name == "Objectives";
}

/// A text with nothing of its screen behind it: no panel or picture on it or above it, so it
/// lies over the scene itself (the objective, the prompts, the messages).
bool overScene(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        const SceneObject& a = t->object();
        const Graphic* p = a.getComponent<Panel>();
        if (!p) p = a.getComponent<Image>();
        if (!p) p = a.getComponent<Button>();
        if (p && p->enabled() && p->color.a > 0.05f) return false;
    }
    return true;
}

// Clamps each channel and rounds to the nearest byte, so 0.5 becomes 128. The extra alpha
// multiplies the colour's own.
ImU32 col(const Color& c, float alpha = 1) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// Tells draw() whether a button already has a Text of its own, on the object or under an active
// child, so that the label is not printed twice.
bool hasTextChild(const SceneObject& o) {
    for (const Transform* c : o.transform().children())
        if (c->object().activeInHierarchy() && c->object().getComponentInChildren<Text>()) return true;
    return o.getComponent<Text>() != nullptr;
}

/// A button named for a virtual input button works like the on-screen button of a touch pad:
/// held while the pointer holds it.
std::string virtualButtonOf(const Button& b) {
    // For "Interact" this accepts an object named "Interact" or "InteractButton", or the label
    // "Interact". An empty result means that the press holds no input button.
    for (const char* n : {"Interact", "Submit2"})
        if (b.object().name == n || b.object().name == std::string(n) + "Button" || b.label == n) return n;
    return "";
}

/// What a press at p reaches. Under a screen that stops the game the play screen's interface
/// is not drawn, and what is not drawn does not catch the pointer either: a hidden prompt's
/// text over the pause screen's buttons would swallow their presses.
Component* controlAt(World& world, Vec2 p) {
    Screen& screen = world.service<Screen>();
    std::vector<const SceneObject*> keep;
    FrontEndHooks* hooks = frontEndHooks(world);
    if (!hooks || !hooks->hudHidden(keep)) return screen.controlAt(p);
    return screen.controlAt(p, [&](const SceneObject& o) {
        for (const Transform* t = &o.transform(); t; t = t->parent())
            for (const SceneObject* k : keep)
                if (&t->object() == k) return false;
        return true;
    });
}

/// The window's own scale against the 1280 x 720 the screens are authored at, for what the
/// front end draws by itself (the ad stand-in, the markers).
float windowScale(int width, int height) {
    // The smaller ratio wins so that the drawing fits both ways: 1920 x 720 gives min(1.5, 1) = 1.
    return std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}


// A HUD marker's glyph by its icon's name, so that the player tells the exit from a key, a gun,
// a person or a thing to pick up: a shape in the marker's colour on a dark rim, centred on `m`,
// `h` from the centre to the edge. A name with no shape of its own gets the plain diamond.
void drawMarkerGlyph(ImDrawList* dl, const std::string& icon, ImVec2 m, float h, const Color& color, float alpha) {
    const ImU32 c = col(color, alpha), rim = col({0.02f, 0.02f, 0.03f, 0.75f * color.a}, alpha);
    // The rim's stroke is at least 2 pixels wider than the coloured one, leaving a pixel or more
    // of dark on either side. At h = 14 the widths are 2.8 and 4.8.
    const float line = std::max(2.0f, h * 0.2f), rimLine = line + std::max(2.0f, h * 0.14f);
    // Maps glyph units to pixels: 0, 0 is the centre, 1 is `h` away, and y grows downwards.
    auto P = [&](float x, float y) { return ImVec2(m.x + x * h, m.y + y * h); };
    // The rim takes the full size and the colour is inset by 1.5 pixels, whereas disc() adds its
    // rim outside the given radius.
    auto rect = [&](float x0, float y0, float x1, float y1) {
        dl->AddRectFilled(P(x0, y0), P(x1, y1), rim, h * 0.08f);
        dl->AddRectFilled(ImVec2(P(x0, y0).x + 1.5f, P(x0, y0).y + 1.5f), ImVec2(P(x1, y1).x - 1.5f, P(x1, y1).y - 1.5f), c,
                          h * 0.06f);
    };
    auto disc = [&](float x, float y, float r) {
        dl->AddCircleFilled(P(x, y), r * h + 1.5f, rim, 20);
        dl->AddCircleFilled(P(x, y), r * h, c, 20);
    };
    // The first matching word wins, so the order of these branches matters: "door_key" draws a
    // door, not a key. The tests are case-sensitive, and draw() lowers the icon's name before it
    // calls.
    if (contains(icon, "door") || contains(icon, "exit") || contains(icon, "goal")) {
        // a door ajar: its frame, the leaf and a knob
        dl->AddRect(P(-0.55f, -1), P(0.55f, 1), rim, 0, 0, rimLine);
        dl->AddRect(P(-0.55f, -1), P(0.55f, 1), c, 0, 0, line);
        dl->AddQuadFilled(P(-0.45f, -0.9f), P(0.25f, -0.7f), P(0.25f, 1.0f), P(-0.45f, 0.9f), c);
        dl->AddCircleFilled(P(0.1f, 0.1f), std::max(1.5f, 0.09f * h), rim, 10);
    } else if (contains(icon, "key") || contains(icon, "card")) {
        // a key: a ring, a shaft and two teeth
        dl->AddCircle(P(-0.5f, 0), 0.38f * h, rim, 20, rimLine);
        dl->AddCircle(P(-0.5f, 0), 0.38f * h, c, 20, line);
        rect(-0.14f, -0.12f, 1.0f, 0.12f);
        rect(0.55f, 0.05f, 0.72f, 0.5f);
        rect(0.82f, 0.05f, 1.0f, 0.38f);
    } else if (contains(icon, "gun") || contains(icon, "pistol") || contains(icon, "colt") || contains(icon, "rifle")) {
        // a pistol from the side: barrel, grip, trigger guard
        rect(-0.95f, -0.45f, 0.95f, 0.0f);
        dl->AddQuadFilled(P(0.2f, -0.05f), P(0.75f, -0.05f), P(0.95f, 0.85f), P(0.4f, 0.85f), rim);
        dl->AddQuadFilled(P(0.27f, 0.0f), P(0.68f, 0.0f), P(0.86f, 0.78f), P(0.46f, 0.78f), c);
        dl->AddCircle(P(0.02f, 0.12f), 0.2f * h, c, 12, std::max(1.5f, line * 0.6f));
    } else if (contains(icon, "police") || contains(icon, "guard") || contains(icon, "soldier") || contains(icon, "boss") ||
               contains(icon, "enemy") || contains(icon, "companion") || contains(icon, "friend") || contains(icon, "person")) {
        // a person: head and shoulders; the police, the guards and the soldiers wear a cap
        disc(0, -0.45f, 0.38f);
        dl->AddQuadFilled(P(-0.85f, 1.0f), P(-0.6f, 0.05f), P(0.6f, 0.05f), P(0.85f, 1.0f), rim);
        dl->AddQuadFilled(P(-0.75f, 0.95f), P(-0.52f, 0.12f), P(0.52f, 0.12f), P(0.75f, 0.95f), c);
        if (contains(icon, "police") || contains(icon, "guard") || contains(icon, "soldier"))
            rect(-0.5f, -1.0f, 0.5f, -0.72f);
    } else if (contains(icon, "medkit") || contains(icon, "health") || contains(icon, "aid")) {
        rect(-0.85f, -0.7f, 0.85f, 0.8f);
        // The cross is laid over the filled case in the rim colour, so it has to come after it.
        dl->AddRectFilled(P(-0.12f, -0.45f), P(0.12f, 0.55f), rim);
        dl->AddRectFilled(P(-0.5f, -0.07f), P(0.5f, 0.17f), rim);
    } else if (contains(icon, "torch") || contains(icon, "lighter") || contains(icon, "flame") || contains(icon, "light")) {
        // a flame over a small body
        dl->AddTriangleFilled(P(0, -1.0f), P(0.42f, -0.15f), P(-0.42f, -0.15f), rim);
        disc(0, -0.2f, 0.36f);
        // Painted after the disc so that it covers the top of the disc's dark rim and the two join
        // into one flame.
        dl->AddTriangleFilled(P(0, -0.9f), P(0.34f, -0.2f), P(-0.34f, -0.2f), c);
        rect(-0.28f, 0.2f, 0.28f, 1.0f);
    } else {
        dl->AddQuadFilled(P(0, -1.1f), P(1.1f, 0), P(0, 1.1f), P(-1.1f, 0), rim);
        dl->AddQuadFilled(P(0, -0.95f), P(0.95f, 0), P(0, 0.95f), P(-0.95f, 0), c);
    }
}

}  // namespace

Vec2 placeMarker(Vec2 p, float half, float labelH, float labelW, const std::vector<Rect>& avoid, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    auto box = [&](Vec2 c) { return Rect{c.x - std::max(half, labelW), c.y - half, 2 * std::max(half, labelW), 2 * half + labelH}; };
    auto clampIn = [&](Vec2 c) {
        // a marker off the screen waits at its edge, as a waypoint does
        const float mx = std::max(half, labelW) + 2, top = half + 2, bottom = half + labelH + 2;
        return Vec2(std::clamp(c.x, mx, std::max(mx, w - mx)), std::clamp(c.y, top, std::max(top, h - bottom)));
    };
    p = clampIn(p);
    for (int pass = 0; pass < 8; ++pass) {
        const Rect m = box(p);
        const Rect* hit = nullptr;
        for (const Rect& r : avoid)
            if (overlaps(m, r)) hit = &r;
        if (!hit) break;
        // the nearest way out of the button that stays on the screen
        const Rect& r = *hit;
        const Vec2 outs[4] = {{p.x, r.y + r.height + (p.y - m.y) + 1}, {p.x, r.y - (m.y + m.height - p.y) - 1},
                              {r.x - (m.x + m.width - p.x) - 1, p.y}, {r.x + r.width + (p.x - m.x) + 1, p.y}};
        Vec2 best = p;
        float bestD = FLT_MAX;
        for (const Vec2& o : outs) {
            const Vec2 c = clampIn(o);
            if (overlaps(box(c), r)) continue;
            const float d = std::fabs(c.x - p.x) + std::fabs(c.y - p.y);
            if (d < bestD) bestD = d, best = c;
        }
        if (bestD == FLT_MAX) break;
        p = best;
    }
    auto free = [&](Vec2 c) {
        const Rect m = box(c);
        for (const Rect& r : avoid)
            if (overlaps(m, r)) return false;
        return true;
    };
    if (free(p)) return p;
    // wedged between controls (Items over an item's button): the nearest free place on rings
    // round where it ended, else where it ended
    const Vec2 from = p;
    for (float radius = 24; radius <= 480; radius += 24)
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) * (2 * math::kPi / 16);
            const Vec2 c = clampIn(from + Vec2(std::cos(a), std::sin(a)) * radius);
            if (free(c)) return c;
        }
    return from;
}

namespace {

// A Selectable gives its own answer, and other components count when active and enabled. `c` must
// not be null, which both callers check first.
bool interactable(Component* c) {
    auto* s = dynamic_cast<Selectable*>(c);
    return s ? s->isInteractable() : c->isActiveAndEnabled();
}

}  // namespace

// Needs a live ImGui context. The first font that exists and loads is used, rasterised at 32
// pixels; drawText() passes its own size with each piece, so the global scale below does not
// affect it.
void Screens::init() {
    ImGuiIO& io = ImGui::GetIO();
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                          "/usr/share/fonts/truetype/droid/DroidSans.ttf"}) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec)) {
            font_ = io.Fonts->AddFontFromFileTTF(f, 32.0f);
            if (font_) break;
        }
    }
    // The built-in font is the last resort, because drawText() uses font_ without testing it.
    if (!font_) font_ = io.Fonts->AddFontDefault();
    io.FontGlobalScale = 0.5f;  // ImGui's own windows (stats) at 16 px
}

// Logs a text with its rectangle in window pixels. Text made up only of blanks is left out, so it
// never reaches texts_.
void Screens::record(const std::string& plain, float x0, float y0, float x1, float y1) {
    if (plain.find_first_not_of(" \t\r\n") == std::string::npos) return;
    drawn_.push_back({plain, x0, y0, x1, y1, false});
}

// Call this straight after painting something opaque. It hides only entries logged so far that lie
// wholly inside the rectangle; anything partly covered, or logged later, stays listed.
void Screens::cover(float x0, float y0, float x1, float y1) {
    for (Drawn& d : drawn_)
        if (x0 <= d.x0 && y0 <= d.y0 && x1 >= d.x1 && y1 >= d.y1) d.hidden = true;
}

void Screens::drawText(ImDrawList* dl, const std::string& text, float x0, float y0, float x1, float y1, float size,
                       int alignment, const Color& color, float alpha, bool wrap, float k) {
    if (alpha <= 0.01f || text.empty()) return;
    struct Piece {
        std::string s;
        Color c;
        float size;
        bool bold;
        bool newline;
        float w;
    };
    std::vector<Piece> pieces;
    for (const TextRun& r : parseRichText(text)) {
        Color c = r.color ? Color{r.color->r, r.color->g, r.color->b, r.color->a * color.a} : color;
        // a colour word must read over a dark scene and a red overlay alike: lifted toward
        // white until it is bright enough (green, red, blue are dark as the tags name them)
        if (r.color) {
            for (int i = 0; i < 8 && 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.62f; ++i)
                c = {c.r + (1 - c.r) * 0.2f, c.g + (1 - c.g) * 0.2f, c.b + (1 - c.b) * 0.2f, c.a};
        }
        const float sz = r.size > 0 ? static_cast<float>(r.size) * k : size;
        std::string word;
        auto push = [&](bool nl) {
            if (!word.empty()) {
                const ImVec2 m = font_->CalcTextSizeA(sz, FLT_MAX, 0, word.c_str(), word.c_str() + word.size());
                pieces.push_back({word, c, sz, r.bold, false, m.x});
                word.clear();
            }
            if (nl) pieces.push_back({"", c, sz, false, true, 0});
        };
        for (char ch : r.text) {
            if (ch == '\n') {
                push(true);
            } else if (ch == ' ') {
                push(false);
                word = " ";
                push(false);
            } else {
                word += ch;
            }
        }
        push(false);
    }
    struct Line {
        std::vector<const Piece*> p;
        float w = 0, h = 0;
    };
    std::vector<Line> lines(1);
    const float maxW = std::max(x1 - x0, 1.0f);
    for (const Piece& pc : pieces) {
        Line& l = lines.back();
        if (pc.newline) {
            if (l.h == 0) l.h = pc.size;
            lines.emplace_back();
            continue;
        }
        if (wrap && !l.p.empty() && l.w + pc.w > maxW && pc.s != " ") {
            // trailing spaces do not count
            while (!l.p.empty() && l.p.back()->s == " ") {
                l.w -= l.p.back()->w;
                l.p.pop_back();
            }
            lines.emplace_back();
        }
        Line& cur = lines.back();
        if (cur.p.empty() && pc.s == " ") continue;  // no leading spaces on a wrapped line
        cur.p.push_back(&pc);
        cur.w += pc.w;
        cur.h = std::max(cur.h, pc.size);
    }
    float total = 0;
    for (Line& l : lines) {
        if (l.h == 0) l.h = size;
        total += l.h * 1.15f;
    }
    const int row = alignment / 3, column = alignment % 3;
    float y = row == 0 ? y0 : row == 1 ? (y0 + y1 - total) * 0.5f : y1 - total;
    {
        float widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.w);
        const float lx = column == 0 ? x0 : column == 1 ? (x0 + x1 - widest) * 0.5f : x1 - widest;
        record(plainText(text), lx, y, lx + widest, y + total);
    }
    if (backing_ > 0) {
        // a dark backing under a line that lies over the scene itself, fitted to its words
        float widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.w);
        const float lx = column == 0 ? x0 : column == 1 ? (x0 + x1 - widest) * 0.5f : x1 - widest;
        const float pad = std::max(4.0f, size * 0.35f);
        dl->AddRectFilled(ImVec2(lx - pad, y - pad * 0.4f), ImVec2(lx + widest + pad, y + total + pad * 0.3f),
                          IM_COL32(0, 0, 0, static_cast<int>(255 * backing_ * alpha)), pad * 0.8f);
    }
    for (const Line& l : lines) {
        float x = column == 0 ? x0 : column == 1 ? (x0 + x1 - l.w) * 0.5f : x1 - l.w;
        for (const Piece* pc : l.p) {
            const float baseY = y + (l.h - pc->size) * 0.8f;
            // a dark rim keeps light text readable over the scene and over a coloured overlay
            if (0.2126f * pc->c.r + 0.7152f * pc->c.g + 0.0722f * pc->c.b > 0.5f && pc->s != " ") {
                const ImU32 rim = IM_COL32(0, 0, 0, static_cast<int>(200 * alpha * pc->c.a));
                for (const ImVec2 d : {ImVec2(1, 1), ImVec2(-1, 1), ImVec2(1, -1), ImVec2(-1, -1), ImVec2(0, 1.5f)})
                    dl->AddText(font_, pc->size, ImVec2(x + d.x, baseY + d.y), rim, pc->s.c_str(), pc->s.c_str() + pc->s.size());
            }
            dl->AddText(font_, pc->size, ImVec2(x, baseY), col(pc->c, alpha), pc->s.c_str(), pc->s.c_str() + pc->s.size());
            if (pc->bold)
                dl->AddText(font_, pc->size, ImVec2(x + 0.8f, baseY), col(pc->c, alpha), pc->s.c_str(),
                            pc->s.c_str() + pc->s.size());
            x += pc->w;
        }
        y += l.h * 1.15f;
    }
}

void Screens::drawSprite(ImDrawList* dl, const std::string& sprite, float x0, float y0, float x1, float y1,
                         const Color& color, float alpha, float fill) {
    if (alpha <= 0.005f) return;
    const std::string s = lower(sprite);
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    x1 = x0 + (x1 - x0) * fill;
    const ImU32 c = col(color, alpha);
    const ImVec2 a(x0, y0), b(x1, y1), mid((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
    const float r = std::min(x1 - x0, y1 - y0) * 0.5f;
    if (s.empty() || s == "none" || contains(s, "black") || contains(s, "background") || contains(s, "panel")) {
        dl->AddRectFilled(a, b, c);
    } else if (contains(s, "empty")) {
        // an empty picture draws nothing
    } else if (s == "eye" || contains(s, "examin")) {
        // an eye: the lids' almond, the iris, the pupil
        const ImU32 rim = IM_COL32(0, 0, 0, static_cast<int>(170 * alpha));
        const int n = 16;
        std::vector<ImVec2> lid;
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / n * 3.14159f;
            lid.emplace_back(mid.x - r * std::cos(t), mid.y - r * 0.55f * std::sin(t));
        }
        for (int i = 1; i < n; ++i) {
            const float t = static_cast<float>(i) / n * 3.14159f;
            lid.emplace_back(mid.x + r * std::cos(t), mid.y + r * 0.55f * std::sin(t));
        }
        dl->AddConvexPolyFilled(lid.data(), static_cast<int>(lid.size()), rim);
        dl->AddPolyline(lid.data(), static_cast<int>(lid.size()), c, ImDrawFlags_Closed, std::max(1.5f, r * 0.12f));
        dl->AddCircleFilled(mid, r * 0.38f, c, 20);
        dl->AddCircleFilled(mid, r * 0.16f, rim, 12);
    } else if (contains(s, "blood")) {
        // splashes laid over the screen, always in the same places
        uint32_t seed = 1234567u;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        const float w = x1 - x0, h = y1 - y0;
        for (int i = 0; i < 28; ++i) {
            const float ex = rnd(), ey = rnd(), er = rnd();
            // splashes crowd the edges
            const float px = x0 + (ex < 0.5f ? ex * ex * 2 : 1 - (1 - ex) * (1 - ex) * 2) * w;
            const float py = y0 + ey * h;
            dl->AddCircleFilled(ImVec2(px, py), (0.03f + er * 0.09f) * std::min(w, h),
                                col({0.45f * color.r, 0.02f * color.g, 0.02f * color.b, 0.75f * color.a}, alpha), 24);
        }
    } else if (contains(s, "crosshair") || contains(s, "aim") || contains(s, "dot") || contains(s, "circle")) {
        if (contains(s, "crosshair")) dl->AddCircle(mid, r * 0.8f, c, 24, std::max(1.5f, r * 0.12f));
        dl->AddCircleFilled(mid, contains(s, "crosshair") ? r * 0.2f : r, c, 24);
    } else if (contains(s, "lock")) {
        // a veil in the picture's colour dims what it locks, leaving its label readable; a
        // small padlock sits in the top right corner, clear of the label
        dl->AddRectFilled(a, b, col({color.r, color.g, color.b, std::min(color.a, 0.6f)}, alpha), std::min(6.0f, r * 0.3f));
        const ImU32 lc = col({0.8f, 0.8f, 0.84f, 1}, alpha);
        const float h = (y1 - y0) * 0.3f;
        const ImVec2 c0(x1 - h * 1.25f, y0 + h * 0.35f);  // the padlock's top left
        dl->PathArcTo(ImVec2(c0.x + h * 0.5f, c0.y + h * 0.45f), h * 0.3f, math::kPi, 2 * math::kPi, 16);
        dl->PathStroke(lc, 0, std::max(1.5f, h * 0.12f));
        dl->AddRectFilled(ImVec2(c0.x + h * 0.1f, c0.y + h * 0.45f), ImVec2(c0.x + h * 0.9f, c0.y + h * 1.05f), lc, 2);
    } else if (contains(s, "check") || contains(s, "tick")) {
        // an "on" mark: a filled box in the mark's colour with a dark tick across it
        dl->AddRectFilled(a, b, c, std::min(4.0f, r * 0.25f));
        const float w = x1 - x0, h = y1 - y0;
        const ImVec2 pts[3] = {ImVec2(x0 + w * 0.2f, y0 + h * 0.52f), ImVec2(x0 + w * 0.42f, y0 + h * 0.74f),
                               ImVec2(x0 + w * 0.8f, y0 + h * 0.28f)};
        dl->AddPolyline(pts, 3, col({0.05f, 0.07f, 0.05f, 1}, alpha), 0, std::max(2.0f, r * 0.28f));
    } else if (contains(s, "marker") || contains(s, "arrow") || contains(s, "hud") || contains(s, "icon") ||
               contains(s, "door") || contains(s, "exit")) {
        dl->AddQuadFilled(ImVec2(mid.x, y0), ImVec2(x1, mid.y), ImVec2(mid.x, y1), ImVec2(x0, mid.y), c);
    } else {
        // a named picture the game ships no file for: a framed, shaded card in its tint
        const Color top{color.r * 0.45f, color.g * 0.42f, color.b * 0.5f, color.a};
        const Color bottom{color.r * 0.12f, color.g * 0.1f, color.b * 0.16f, color.a};
        dl->AddRectFilledMultiColor(a, b, col(top, alpha), col(top, alpha), col(bottom, alpha), col(bottom, alpha));
        dl->AddRect(a, b, col({color.r, color.g, color.b, 0.6f * color.a}, alpha), 0, 0, 2);
        const float s = r * 0.5f;
        dl->AddTriangleFilled(ImVec2(mid.x - s, mid.y), ImVec2(mid.x, mid.y - s * 0.8f), ImVec2(mid.x + s, mid.y),
                              col({color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a}, alpha));
        dl->AddRectFilled(ImVec2(mid.x - s * 0.7f, mid.y), ImVec2(mid.x + s * 0.7f, mid.y + s * 0.8f),
                          col({color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a}, alpha));
        dl->AddRectFilled(ImVec2(mid.x - s * 0.15f, mid.y + s * 0.3f), ImVec2(mid.x + s * 0.15f, mid.y + s * 0.8f),
                          col({1.0f, 0.85f, 0.4f, color.a}, alpha));
    }
}

void Screens::draw(World& world, const ViewInfo& view, int width, int height) {
    texts_.clear();
    drawn_.clear();
    boxes_.clear();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    Screen& screen = world.service<Screen>();

    // ---- UI components, in scene order (later ones on top) ----
    // Under a screen that stops the game, and while the player is killed, the play screen's
    // interface is not drawn: only what the level keeps (the screens themselves).
    FrontEndHooks* hooks = frontEndHooks(world);
    std::vector<const SceneObject*> keep;
    const bool hudHidden = hooks && hooks->hudHidden(keep);
    // The hunted warning, under the interface: a red pulse at the edge the enemy comes from.
    // The monster's sting and steps warn by sound; a player without sound sees this instead.
    if (!hudHidden && view.hasCamera) drawHunted(world, view, dl, width, height);
    auto kept = [&](const SceneObject& o) {
        for (const Transform* t = &o.transform(); t; t = t->parent())
            for (const SceneObject* k : keep)
                if (&t->object() == k) return true;
        return false;
    };
    const Dropdown* openDropdown = dynamic_cast<const Dropdown*>(openList_.get());
    const float ws = windowScale(width, height);
    // The compass strip along the top of the play screen, while its markers show.
    const bool compassShown = hooks && !hudHidden && view.hasCamera && hooks->hudMarkersShown();
    Rect compass{width * 0.5f - 150 * ws, 4 * ws, 300 * ws, 34 * ws};
    // the shown panels and buttons smaller than a screen, which the objective line keeps clear of
    std::vector<Rect> beside;
    if (compassShown) beside.push_back(compass);
    // the objective's box, which the markers keep off
    std::vector<Rect> objectiveBoxes;
    world.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy() || (hudHidden && !kept(o))) return true;
        const Graphic* g = o.getComponent<Panel>();
        if (!g) g = o.getComponent<Button>();
        if (!g || !g->enabled() || g->groupAlpha() <= 0.05f) return true;
        const Rect r = screenRectOf(o);
        if (r.width * r.height < 0.3f * static_cast<float>(width) * static_cast<float>(height)) beside.push_back(r);
        return true;
    });
    world.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        if (hudHidden && !kept(o)) return true;
        const Rect rc = screenRectOf(o);
        const float x0 = rc.x, y0 = rc.y, x1 = rc.x + rc.width, y1 = rc.y + rc.height;
        const float k = uiScaleOf(o);  // window pixels per authored pixel
        for (const auto& comp : o.components()) {
            auto* g = dynamic_cast<Graphic*>(comp.get());
            if (!g || !g->enabled()) continue;
            const float alpha = g->groupAlpha();
            if (alpha <= 0.005f) continue;
            if (dynamic_cast<Selectable*>(g)) drawn_.push_back({o.path(), x0, y0, x1, y1, false, true});
            if (auto* b = dynamic_cast<Button*>(g)) {
                const bool live = b->isInteractable();
                const bool hover = live && hovered_.get() == b;
                const bool down = pressedRef_.get() == b;
                Color c = b->color;
                if (down) c = {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
                else if (hover) c = {std::min(1.0f, c.r * 1.15f + 0.05f), std::min(1.0f, c.g * 1.15f + 0.05f),
                                     std::min(1.0f, c.b * 1.15f + 0.05f), c.a};
                const float a = live ? alpha : alpha * 0.5f;
                if (o.getComponent<Panel>() || o.getComponent<Image>()) {
                    // the object's own picture is the button's face: only a tint while pointed at
                    if (down) dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col({0, 0, 0, 0.2f}, a));
                    else if (hover) dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col({1, 1, 1, 0.05f}, a));
                } else {
                    dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col(c, a), 6 * k);
                    dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), col({1, 1, 1, 0.25f}, a), 6 * k);
                }
                const std::string key = hooks && keyHints_ ? hooks->buttonKey(*b) : std::string{};
                const InventorySlot* slot = o.getComponent<InventorySlot>();
                if (slot && !hasTextChild(o)) {
                    // the slot: its key in the corner, the item's glyph and its name
                    const float h = rc.height, fs = std::clamp(h * 0.2f, 10.0f * k, 16.0f * k);
                    if (slot->selected) {
                        // the chosen slot is lit, not only ringed
                        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col({1, 0.8f, 0.15f, 0.45f}, a), 6 * k);
                        dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), col({1, 0.85f, 0.2f, 1}, a), 6 * k, 0, 3 * k);
                    }
                    const std::string number = key.empty() ? b->label : key;
                    drawText(dl, number, x0 + 4 * k, y0 + 2 * k, x1, y0 + fs * 1.3f, fs, 0, {0.1f, 0.1f, 0.1f, 1}, a, false);
                    if (!slot->itemName.empty()) {
                        drawMarkerGlyph(dl, lower(slot->icon.empty() ? slot->itemName : slot->icon),
                                        ImVec2((x0 + x1) * 0.5f, y0 + h * 0.36f), h * 0.16f, {0.85f, 0.65f, 0.15f, 1}, a);
                        drawText(dl, slot->itemName, x0 + 2 * k, y0 + h * 0.56f, x1 - 2 * k, y1 - 2 * k, fs, 4,
                                 {0.1f, 0.1f, 0.1f, 1}, a, true);
                    }
                } else if (!b->label.empty() && !hasTextChild(o)) {
                    // dark letters on a light face, light ones on a dark face
                    Color face = c;
                    if (auto* im = o.getComponent<Image>()) face = im->color;
                    else if (auto* pn = o.getComponent<Panel>()) face = pn->color;
                    const float lum = 0.2126f * face.r + 0.7152f * face.g + 0.0722f * face.b;
                    const Color ink = lum > 0.5f ? Color{0.1f, 0.1f, 0.1f, 1} : Color{0.92f, 0.92f, 0.92f, 1};
                    // a lock's own label goes small along the bottom, under the locked button's
                    const bool locked = o.getComponent<Image>() && lower(o.getComponent<Image>()->sprite).find("lock") != std::string::npos;
                    // the key that presses it, on its face
                    const std::string keyed = key.empty() || b->label == key ? b->label : b->label + " [" + key + "]";
                    drawText(dl, keyed, x0, locked ? y0 + rc.height * 0.7f : y0, x1, locked ? y1 - rc.height * 0.04f : y1,
                             std::clamp(rc.height * (locked ? 0.2f : 0.45f), 11.0f * k, 28.0f * k), 4, ink, a, true);
                }
            } else if (auto* t = dynamic_cast<Toggle*>(g)) {
                const float a = t->isInteractable() ? alpha : alpha * 0.5f;
                const float s = std::min(rc.height, 28.0f * k);
                const ImVec2 b0(x0, (y0 + y1 - s) * 0.5f), b1(x0 + s, (y0 + y1 + s) * 0.5f);
                dl->AddRectFilled(b0, b1, col({0.15f, 0.15f, 0.15f, 0.9f}, a), 4);
                dl->AddRect(b0, b1, col(t->color, a), 4, 0, 2);
                if (t->isOn)
                    dl->AddRectFilled(ImVec2(b0.x + s * 0.22f, b0.y + s * 0.22f), ImVec2(b1.x - s * 0.22f, b1.y - s * 0.22f),
                                      col(t->color, a), 2);
            } else if (auto* sl = dynamic_cast<Slider*>(g)) {
                const float a = alpha;
                const float cy = (y0 + y1) * 0.5f, th = std::max(4.0f * k, std::min(rc.height * 0.5f, 14.0f * k));
                dl->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(x1, cy + th * 0.5f), col({0.1f, 0.1f, 0.12f, 0.85f}, a), 3);
                const float fx = x0 + (x1 - x0) * std::clamp(sl->normalizedValue(), 0.0f, 1.0f);
                dl->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(fx, cy + th * 0.5f), col(sl->color, a), 3);
                if (sl->interactable) dl->AddCircleFilled(ImVec2(fx, cy), th, col({0.95f, 0.95f, 0.95f, 1}, a), 20);
            } else if (auto* d = dynamic_cast<Dropdown*>(g)) {
                const float a = d->isInteractable() ? alpha : alpha * 0.5f;
                dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col(d->color, a), 4);
                const float fs = std::clamp(rc.height * 0.5f, 12.0f * k, 24.0f * k);
                drawText(dl, d->selectedText(), x0 + 8 * k, y0, x1 - 24 * k, y1, fs, 3, {0.1f, 0.1f, 0.1f, 1}, a, false);
                const float cy = (y0 + y1) * 0.5f;
                dl->AddTriangleFilled(ImVec2(x1 - 20 * k, cy - 4 * k), ImVec2(x1 - 8 * k, cy - 4 * k), ImVec2(x1 - 14 * k, cy + 4 * k),
                                      col({0.1f, 0.1f, 0.1f, 1}, a));
            } else if (auto* t = dynamic_cast<Text*>(g)) {
                // nothing smaller than a comfortable reading size (the default 14 is faint), where
                // the larger letters still fit the text's own box on one line
                float fs = static_cast<float>(std::max(t->fontSize, 1)) * k;
                float tx1 = x1;
                const bool objectiveLine = isObjectiveLine(o);
                if (objectiveLine && !t->text.empty()) {
                    // the objective: large, on up to two lines, and clear of the controls that
                    // stand beside it (the Items panel)
                    for (const Rect& r : beside)
                        if (r.y < y1 && r.y + r.height > y0 && r.x > x0 + 60 * k && r.x < tx1) tx1 = r.x - 10 * k;
                    fs = std::max(fs, kObjectiveFontSize * k);
                    const std::string plain = plainText(t->text);
                    const ImVec2 m = font_->CalcTextSizeA(fs, tx1 - x0, 0, plain.c_str(), plain.c_str() + plain.size());
                    if (m.y > fs * 2.5f) fs = static_cast<float>(kReadableFontSize) * k;
                } else if (t->fontSize < kReadableFontSize && !t->text.empty()) {
                    const std::string plain = plainText(t->text);
                    const float big = static_cast<float>(kReadableFontSize) * k;
                    const ImVec2 m = font_->CalcTextSizeA(big, FLT_MAX, 0, plain.c_str(), plain.c_str() + plain.size());
                    if (m.x <= x1 - x0 && plain.find('\n') == std::string::npos) fs = big;
                }
                const bool onScene = view.hasCamera && overScene(o);
                backing_ = onScene ? 0.55f : 0;
                Color ink = t->color;
                float a = alpha;
                if (onScene && (o.name == "interactControl" || o.name == "defaultInteractControl")) {
                    // the take prompt is read at a glance, on a dark cellar and a lit wall alike:
                    // bright, large and on a dark backing as soon as it fades in
                    ink = {1, 0.97f, 0.86f, 1};
                    fs = std::max(fs, 22 * k);
                    backing_ = 0.8f;
                    a = std::sqrt(std::clamp(alpha, 0.0f, 1.0f));
                }
                const size_t before = drawn_.size();
                drawText(dl, t->text, x0, y0, tx1, y1, fs, static_cast<int>(t->alignment), ink, a, true, k);
                backing_ = 0;
                if (objectiveLine && drawn_.size() > before) {
                    const Drawn& d = drawn_.back();
                    const float pad = 8 * k;
                    objectiveBoxes.push_back(Rect{d.x0 - pad, d.y0 - pad, d.x1 - d.x0 + 2 * pad, d.y1 - d.y0 + 2 * pad});
                }
            } else if (auto* im = dynamic_cast<Image*>(g)) {
                // the examine view's icon, which the game finds by its name, is an eye when the
                // level gave it no picture (a blank square told nothing)
                const std::string& sprite = im->sprite.empty() && o.name == "icon_examining" ? std::string("eye") : im->sprite;
                drawSprite(dl, sprite, x0, y0, x1, y1, im->color, alpha, im->fillAmount);
                if (im->sprite.empty() && im->fillAmount >= 1 && im->color.a * alpha >= 0.99f) cover(x0, y0, x1, y1);
            } else if (dynamic_cast<Panel*>(g)) {
                dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col(g->color, alpha));
                if (g->color.a * alpha >= 0.99f) cover(x0, y0, x1, y1);
            } else {
                dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col(g->color, alpha));
            }
        }
        return true;
    });

    ImDrawList* top = ImGui::GetForegroundDrawList();
    // The open Items screen cannot be missed: framed in gold, a flash as it opens, and its keys
    // in words over it.
    {
        Inventory* open = world.findObjectOfType<Inventory>();
        if (open && !(open->isOpen() && open->panel && open->panel->activeInHierarchy() && (!hudHidden || kept(*open->panel))))
            open = nullptr;
        const double now = realClock_ ? ImGui::GetTime() : world.unscaledTime();
        if (!open) {
            itemsOpenedAt_ = -1;
        } else {
            if (itemsOpenedAt_ < 0 || now < itemsOpenedAt_) itemsOpenedAt_ = now;
            const Rect r = screenRectOf(*open->panel);
            const float k = uiScaleOf(*open->panel);
            const float flash = std::clamp(1.0f - static_cast<float>(now - itemsOpenedAt_) / 0.8f, 0.0f, 1.0f);
            const float grow = 6 * k + 14 * k * flash;
            if (flash > 0)
                top->AddRectFilled(ImVec2(r.x - grow, r.y - grow), ImVec2(r.x + r.width + grow, r.y + r.height + grow),
                                   col({1, 0.85f, 0.3f, 0.25f * flash}), 10 * k);
            top->AddRect(ImVec2(r.x - 4 * k, r.y - 4 * k), ImVec2(r.x + r.width + 4 * k, r.y + r.height + 4 * k),
                         col({1, 0.85f, 0.25f, 0.95f}), 8 * k, 0, 3 * k);
            const int slots = static_cast<int>(open->slots().size());
            std::string words = "ITEMS";
            if (keyHints_) {
                if (slots > 1) words += "   1-" + std::to_string(std::min(slots, 9)) + ": choose";
                words += "   U: use   I: close";
            } else {
                words += ": tap a slot, then Use";
            }
            // over the screen, or under it where it stands at the top of the window
            const float fs = 18 * k, lineH = fs * 1.3f;
            const bool over = r.y - 8 * k - lineH >= 0;
            const float y0 = over ? r.y - 8 * k - lineH : r.y + r.height + 10 * k;
            backing_ = 0.75f;
            drawText(top, words, r.x - 120 * k, y0, r.x + r.width + 120 * k, y0 + lineH, fs, over ? 7 : 1, {1, 0.9f, 0.55f, 1}, 1,
                     false);
            backing_ = 0;
            // the compass steps down out of its way
            const Rect area{r.x - 8 * k, std::min(r.y, y0) - 8 * k, r.width + 16 * k, std::max(r.y + r.height, y0 + lineH) - std::min(r.y, y0) + 16 * k};
            if (overlaps(area, compass)) compass.y = area.y + area.height + 4 * ws;
        }
    }
    // an open drop-down's list lies over the other controls
    if (openDropdown && openDropdown->isActiveAndEnabled()) {
        const Rect rc = screenRectOf(openDropdown->object());
        float y = rc.y + rc.height;
        for (size_t i = 0; i < openDropdown->options.size(); ++i) {
            const bool sel = static_cast<int>(i) == openDropdown->value;
            const bool hover = Rect{rc.x, y, rc.width, rc.height}.contains(pointer_);
            top->AddRectFilled(ImVec2(rc.x, y), ImVec2(rc.x + rc.width, y + rc.height),
                               col(hover ? Color{0.8f, 0.8f, 0.9f, 1} : sel ? Color{0.7f, 0.7f, 0.75f, 1} : Color{0.92f, 0.92f, 0.92f, 1}));
            const float k = uiScaleOf(openDropdown->object());
            drawText(top, openDropdown->options[i], rc.x + 8 * k, y, rc.x + rc.width - 8 * k, y + rc.height,
                     std::clamp(rc.height * 0.5f, 12.0f * k, 24.0f * k), 3, {0.1f, 0.1f, 0.1f, 1}, 1, false);
            y += rc.height;
        }
    } else {
        openList_.reset();
    }

    // ---- HUD markers over their objects, with the distance ----
    // They show while the level says its marker layer does (FrontEndHooks), or always; they
    // keep clear of the shown buttons (the pause button in its corner), of the objective's box
    // and of the compass, as the player must be able to read them all.
    const bool layerShown = (!hooks || hooks->hudMarkersShown()) && !hudHidden;
    std::vector<Rect> buttons;
    if (layerShown)
        world.visit([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return true;
            for (Button* b : o.getComponents<Button>())
                if (b->enabled() && b->groupAlpha() > 0.05f) buttons.push_back(screenRectOf(o));
            return true;
        });
    // ...never over the crosshair: the player aims through it at what the marker points to
    if (layerShown) {
        const float c = 26 * ws;
        buttons.push_back(Rect{width * 0.5f - c, height * 0.5f - c, 2 * c, 2 * c});
        buttons.insert(buttons.end(), objectiveBoxes.begin(), objectiveBoxes.end());
        if (compassShown) buttons.push_back(compass);
    }
    // ...and, where a short step does it, clear of the texts on the screen and of each other
    std::vector<Rect> apart = buttons;
    for (const Drawn& d : drawn_)
        if (!d.hidden && !d.control) apart.push_back(Rect{d.x0 - 2, d.y0 - 2, d.x1 - d.x0 + 4, d.y1 - d.y0 + 4});
    struct Placed {
        HudIndicator* h = nullptr;
        std::string icon;
        MarkerPlace place;
        const SceneObject* enemy = nullptr;  // the enemy it marks (one that could kill the player)
        float metres = 0;
        int stands = 1;  // the enemy markers it is drawn for (itself and the ones merged in)
    };
    std::vector<Placed> placed;
    guides_.clear();
    bool guideShown = false, enemyShown = false;
    for (HudIndicator* h : world.findObjectsOfType<HudIndicator>()) {
        if (!layerShown) break;
        if (!h->visible()) continue;
        const std::string icon = lower(h->icon);
        if (icon.empty() || contains(icon, "empty") || icon == "none") continue;
        // an enemy's marker (a PlayerHunter on the object or above it) stands over his head,
        // clear of his body and of the way he faces
        const SceneObject* enemy = nullptr;
        for (const Transform* t = &h->transform(); t && !enemy; t = t->parent())
            for (const auto& c : t->object().components())
                if (dynamic_cast<const PlayerHunter*>(c.get())) enemy = &t->object();
        Placed p;
        p.h = h;
        p.icon = icon;
        p.enemy = enemy;
        p.metres = h->nearestFrom(view.eye);
        if (enemy) {
            Vec3 lo, hi;
            const Vec3 head = solidBounds(*enemy, lo, hi) ? Vec3((lo.x + hi.x) * 0.5f, hi.y + 0.35f, (lo.z + hi.z) * 0.5f)
                                                          : enemy->transform().position() + Vec3(0, 2.1f, 0);
            p.place = markerPlace(*h, view, width, height, &head);
            enemyShown = true;
        } else {
            p.place = markerPlace(*h, view, width, height);
            guideShown = true;
            guides_.push_back(h);
        }
        placed.push_back(std::move(p));
    }
    {
        // The goal: of the guide markers shown, the one the level put up last (the next step's),
        // the nearest of those that came up together. It stands out from the rest.
        const double now = realClock_ ? ImGui::GetTime() : world.unscaledTime();
        std::map<const HudIndicator*, double> since;
        for (const HudIndicator* g : guides_) {
            auto was = guideSince_.find(g);
            since[g] = was != guideSince_.end() ? was->second : now;
        }
        guideSince_ = std::move(since);
        std::vector<double> at;
        std::vector<float> metres;
        std::vector<const HudIndicator*> who;
        for (const Placed& p : placed)
            if (!p.enemy) {
                at.push_back(guideSince_[p.h]);
                metres.push_back(p.metres);
                who.push_back(p.h);
            }
        const int g = goalMarkerOf(at, metres);
        goal_ = g < 0 ? nullptr : who[static_cast<size_t>(g)];
    }
    {
        // Enemies crowd (five guards down one corridor): the nearest go first, and one that
        // would lie on a nearer one's marker, or any beyond the few drawn, counts on the
        // nearest drawn one instead.
        std::vector<size_t> order;
        for (size_t i = 0; i < placed.size(); ++i)
            if (placed[i].enemy) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].metres < placed[b].metres; });
        std::vector<Vec2> at;
        for (size_t i : order) at.push_back(placed[i].place.screen);
        const std::vector<size_t> into = mergeMarkers(at, 44 * ws, kMostEnemyMarkers);
        std::vector<bool> gone(placed.size(), false);
        for (size_t j = 0; j < order.size(); ++j)
            if (into[j] != j) {
                placed[order[into[j]]].stands += placed[order[j]].stands;
                gone[order[j]] = true;
            }
        size_t n = 0;
        for (size_t i = 0; i < placed.size(); ++i)
            if (!gone[i]) placed[n++] = std::move(placed[i]);
        placed.resize(n);
    }
    {
        // the ones behind wait in a row along the bottom edge, in the order of their sides,
        // never on each other
        std::vector<Placed*> row;
        for (Placed& p : placed)
            if (p.place.pinned && p.place.screen.y >= static_cast<float>(height) - 1) row.push_back(&p);
        std::sort(row.begin(), row.end(), [](const Placed* a, const Placed* b) { return a->place.screen.x < b->place.screen.x; });
        const float step = 130 * ws, lo = 70 * ws, hi = static_cast<float>(width) - 70 * ws;
        for (size_t i = 0; i < row.size(); ++i) {
            float& x = row[i]->place.screen.x;
            x = std::max(x, lo);
            if (i > 0) x = std::max(x, row[i - 1]->place.screen.x + step);
        }
        if (!row.empty() && row.back()->place.screen.x > hi) {
            const float back = row.back()->place.screen.x - hi;
            for (Placed* p : row) p->place.screen.x = std::max(lo, p->place.screen.x - back);
            for (size_t i = 1; i < row.size(); ++i)
                row[i]->place.screen.x = std::max(row[i]->place.screen.x, row[i - 1]->place.screen.x + step);
        }
    }
    const std::vector<Rect> shownButtons = buttons;  // the controls alone, before any marker
    for (const Placed& pl : placed) {
        HudIndicator* h = pl.h;
        const std::string& icon = pl.icon;
        const MarkerPlace& place = pl.place;
        const bool enemy = pl.enemy != nullptr;
        // the goal's marker is larger and gold; the other guides smaller and quieter
        const bool goal = !enemy && h == goal_, aside = !enemy && !goal;
        const Color tint = goalTint(h->color, goal);
        // an enemy's marker is small: it says where he is and which way he looks, not more
        const float s = (enemy ? 9.0f : goal ? 17.0f : 11.0f) * ws, labelH = (enemy ? 18.0f : 22.0f) * ws, labelW = (enemy ? 40.0f : 60.0f) * ws;
        const float ring = s * 1.5f;
        const float lh = place.label.empty() ? 0 : labelH;
        Vec2 at = placeMarker(place.screen, enemy ? ring : s, lh, labelW, buttons, width, height);
        const Vec2 clear = placeMarker(at, enemy ? ring : s, lh, labelW, apart, width, height);
        // (one pinned at an edge may go farther along it: it stands for a way, not a spot)
        if (glm::distance(clear, at) <= (place.pinned ? 400 : 90) * ws) at = clear;
        const float half = std::max(enemy ? ring : s, labelW);
        const Rect mine{at.x - half, at.y - (enemy ? ring : s), 2 * half, 2 * (enemy ? ring : s) + lh};
        buttons.push_back(mine);
        apart.push_back(mine);
        // faint near the crosshair, which the player aims through at what it marks
        const float fromMiddle = glm::distance(at, Vec2(width * 0.5f, height * 0.5f));
        const float alpha = (aside ? 0.6f : 0.9f) * std::clamp((fromMiddle - 30 * ws) / (90 * ws), 0.3f, 1.0f);
        if (enemy) {
            // a red ring round him; an arrowhead on it the way he faces, seen from above with
            // the player's own forward up the screen (up: walking away; down: coming), red when
            // he faces the player, pale when he does not
            const Vec3 forward = pl.enemy->transform().forward();
            const bool toward = facingOf(pl.enemy->transform().position(), forward, view.eye) == Facing::Toward;
            dl->AddCircleFilled(ImVec2(at.x, at.y), ring, col({0.05f, 0, 0, 0.6f}, alpha), 20);
            dl->AddCircle(ImVec2(at.x, at.y), ring, col({0.95f, 0.15f, 0.12f, 1}, alpha), 20, std::max(1.5f, 2.0f * ws));
            const Vec3 lf = glm::inverse(view.rotation) * forward;
            Vec2 d(lf.x, -lf.z);
            if (glm::length(d) > 0.2f) {
                d = glm::normalize(d);
                const Vec2 across(-d.y, d.x);
                const Vec2 base = at + d * (ring - 1), tip = at + d * (ring + s * 1.1f);
                const ImVec2 t(tip.x, tip.y), l(base.x + across.x * s * 0.65f, base.y + across.y * s * 0.65f),
                    r(base.x - across.x * s * 0.65f, base.y - across.y * s * 0.65f);
                dl->AddTriangleFilled(t, l, r, toward ? col({1, 0.2f, 0.12f, 1}, alpha) : col({0.88f, 0.88f, 0.84f, 1}, alpha));
                dl->AddTriangle(t, l, r, col({0.02f, 0.02f, 0.03f, 0.85f}, alpha), std::max(1.0f, 1.2f * ws));
            }
            if (pl.stands > 1) {
                // the others merged into it: how many more
                char more[16];
                std::snprintf(more, sizeof more, "+%d", pl.stands - 1);
                const float fs = 14 * ws;
                dl->AddText(font_, fs, ImVec2(at.x + ring + 2 * ws + 1, at.y - ring - 2 * ws + 1), col({0, 0, 0, 0.9f}, alpha), more);
                dl->AddText(font_, fs, ImVec2(at.x + ring + 2 * ws, at.y - ring - 2 * ws), col({1, 0.55f, 0.45f, 1}, alpha), more);
            }
        }
        if (goal && guides_.size() > 1) dl->AddCircle(ImVec2(at.x, at.y), s * 1.45f, col(tint, alpha * 0.8f), 24, std::max(1.5f, 2.0f * ws));
        drawMarkerGlyph(dl, icon, ImVec2(at.x, at.y), s, tint, alpha);
        if (place.pinned) {
            // pinned at the edge: an arrowhead beside it points the way (up, down, to a side,
            // or down for behind, where the label says so)
            const Vec2 d = place.way;
            const Vec2 across(-d.y, d.x);
            const float body = enemy ? ring : s;
            // one that points down (below, behind) stands beside the glyph, clear of its label
            const Vec2 from = d.y > 0.5f ? at + Vec2(body * 1.9f, -body * 0.9f) : at;
            const Vec2 base = from + d * (body * 1.35f), tip = from + d * (body * 2.2f);
            const ImU32 c = col(tint, alpha), rim = col({0.02f, 0.02f, 0.03f, 0.8f}, alpha);
            const ImVec2 t(tip.x, tip.y), l(base.x + across.x * s * 0.7f, base.y + across.y * s * 0.7f),
                r(base.x - across.x * s * 0.7f, base.y - across.y * s * 0.7f);
            // never over a control (the pause button in its corner): there the edge says enough
            const Rect box{std::min({t.x, l.x, r.x}), std::min({t.y, l.y, r.y}), std::max({t.x, l.x, r.x}) - std::min({t.x, l.x, r.x}),
                           std::max({t.y, l.y, r.y}) - std::min({t.y, l.y, r.y})};
            bool onControl = false;
            for (const Rect& b : shownButtons) onControl = onControl || overlaps(box, b);
            if (!onControl) {
                dl->AddTriangleFilled(t, l, r, c);
                dl->AddTriangle(t, l, r, rim, std::max(1.5f, 1.5f * ws));
            }
        }
        if (!place.label.empty()) {
            const float below = (enemy ? ring : s) + 2 * ws;
            drawText(dl, place.label, at.x - labelW, at.y + below, at.x + labelW, at.y + below + labelH - 2 * ws,
                     (enemy ? 14.0f : 16.0f) * ws, 1, enemy ? h->color : tint, alpha, false);
        }
    }
    if (compassShown) drawCompass(world, view, dl, compass, ws);
    // The first time in a level a guide marker or an enemy's marker shows, a line says what it means.
    {
        const double now = realClock_ ? ImGui::GetTime() : world.unscaledTime();
        if (guideShown) explainOnce(world, kExplainGuide, kGuideExplainText, now);
        if (enemyShown) explainOnce(world, kExplainEnemy, kEnemyMarkerExplainText, now);
        if (!hudHidden) drawExplanation(width, height, now);
    }

    // ---- the immediate-mode pass, over everything else ----
    for (const GuiDraw& g : screen.guiDraws())
        drawSprite(top, g.texture, g.rect.x, g.rect.y, g.rect.x + g.rect.width, g.rect.y + g.rect.height, g.tint, 1, 1);

    drawAd(world, width, height);
    for (const Drawn& d : drawn_) {
        if (d.hidden) continue;
        if (!d.control) texts_.push_back(d.text);
        boxes_.push_back({d.control, Rect{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0}, d.text});
    }
}

MarkerPlace markerPlace(const HudIndicator& marker, const ViewInfo& view, int width, int height, const Vec3* at) {
    MarkerPlace out;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Vec3 target = at ? *at : marker.anchor();
    const Vec3 local = glm::inverse(view.rotation) * (target - view.eye);
    const float metres = marker.nearestFrom(view.eye);
    std::string where;
    if (marker.visible() && width > 0 && height > 0 && local.z > 1e-4f) {
        const float tanHalf = std::tan(view.fov * 0.5f * math::kDeg2Rad);
        const float nx = local.x / (local.z * tanHalf * (w / h)), ny = local.y / (local.z * tanHalf);
        out.screen = Vec2((nx + 1) * 0.5f * w, (1 - ny) * 0.5f * h);
        const Vec2 from = out.screen - Vec2(w * 0.5f, h * 0.5f);
        out.pinned = out.screen.x < 0 || out.screen.x > w || out.screen.y < 0 || out.screen.y > h;
        if (out.pinned && glm::length(from) > 1e-3f) out.way = glm::normalize(from);
    } else {
        // behind the view: at the bottom edge, toward the side it lies on (the middle when it
        // is straight behind), with the word
        const float bearing = std::atan2(local.x, local.z) * 57.2958f;  // +-90 at the sides, +-180 behind
        const float side = std::clamp((180.0f - std::abs(bearing)) / 90.0f, 0.0f, 1.0f);
        out.screen = Vec2(w * 0.5f + (bearing >= 0 ? 1.0f : -1.0f) * side * w * 0.45f, h);
        out.pinned = true;
        out.way = Vec2(0, 1);
        where = " behind";
    }
    // well above or below the eyes (another floor): the word says which
    const float rise = (at ? marker.anchor().y : target.y) - view.eye.y;
    if (where.empty() && std::abs(rise) > kMarkerFloorRise) where = rise > 0 ? " up" : " down";
    if (marker.showDistance) out.label = std::to_string(static_cast<int>(std::lround(metres))) + " m" + where;
    else if (!where.empty()) out.label = where.substr(1);
    return out;
}

Facing facingOf(const Vec3& enemy, const Vec3& enemyForward, const Vec3& eye) {
    const Vec2 f(enemyForward.x, enemyForward.z), to(eye.x - enemy.x, eye.z - enemy.z);
    if (glm::length(f) < 1e-4f || glm::length(to) < 1e-4f) return Facing::Across;
    const float c = glm::dot(glm::normalize(f), glm::normalize(to));
    return c >= 0.5f ? Facing::Toward : c <= -0.5f ? Facing::Away : Facing::Across;  // cos 60
}

std::vector<size_t> mergeMarkers(const std::vector<Vec2>& places, float radius, size_t most) {
    std::vector<size_t> out(places.size());
    std::vector<size_t> drawn;
    for (size_t i = 0; i < places.size(); ++i) {
        size_t into = places.size();
        float best = FLT_MAX;
        for (size_t d : drawn)
            if (const float dist = glm::distance(places[i], places[d]); dist < best) {
                best = dist;
                into = d;
            }
        if (into < places.size() && (best <= radius || drawn.size() >= most)) {
            out[i] = into;
        } else {
            out[i] = i;
            drawn.push_back(i);
        }
    }
    return out;
}

namespace {
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}
}  // namespace

float compassHeading(const Quat& rotation, float northDegrees) {
    const Vec3 f = rotation * math::forward();
    if (std::abs(f.x) < 1e-6f && std::abs(f.z) < 1e-6f) return wrapDegrees(-northDegrees);  // straight up or down
    return wrapDegrees(std::atan2(f.x, f.z) * 57.2958f - northDegrees);
}

float compassBearing(const Vec3& from, const Vec3& to, float northDegrees) {
    return wrapDegrees(std::atan2(to.x - from.x, to.z - from.z) * 57.2958f - northDegrees);
}

std::vector<Threat> threatsAround(World& world, const Vec3& eye, const Quat& rotation,
                                  const std::function<bool(const SceneObject&)>& moving) {
    std::vector<Threat> out;
    world.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (auto& c : o.components()) {
            const auto* h = dynamic_cast<const PlayerHunter*>(c.get());
            if (!h) continue;
            const bool hunting = h->huntingPlayer();
            const Vec3 local = glm::inverse(rotation) * (o.transform().position() - eye);
            const float d = glm::length(local);
            // (one that stands warns only at hand: a guard parked by the door, not one asleep
            // or at his post across the room)
            if (!hunting && (d >= kNearThreatMetres || !h->canHurtPlayer() ||
                             (moving && d >= kStandingThreatMetres && !moving(o))))
                continue;
            Threat t;
            t.bearing = std::atan2(local.x, local.z) * 57.2958f;  // 0 ahead, 90 right
            t.distance = d;
            t.hunting = hunting;
            t.strength = hunting ? std::clamp(1.0f - d / 30.0f, 0.45f, 1.0f) : 0.2f + 0.4f * (1.0f - d / kNearThreatMetres);
            out.push_back(t);
            break;  // one warning an enemy
        }
        return true;
    });
    return out;
}

void Screens::drawHunted(World& world, const ViewInfo& view, ImDrawList* dl, int width, int height) {
    // an enemy moves when it goes faster than 0.4 m/s, measured every quarter of a second
    const double clock = world.unscaledTime();
    auto moving = [&](const SceneObject& o) {
        const Vec3 at = o.transform().position();
        auto it = seen_.find(&o);
        if (it == seen_.end() || clock < it->second.time) {
            seen_[&o] = {at, clock, false};
            return false;
        }
        Seen& s = it->second;
        if (clock - s.time >= 0.25) {
            s.moving = glm::distance(at, s.at) > 0.4f * static_cast<float>(clock - s.time);  // 0.4 m/s
            s.at = at;
            s.time = clock;
        }
        return s.moving;
    };
    if (seen_.size() > 256) seen_.clear();
    const std::vector<Threat> threats = threatsAround(world, view.eye, view.rotation, moving);
    // the strongest warning on each edge: right, left, ahead (top), behind (bottom); red for
    // one that hunts the player, orange for one only near, which lingers a moment
    float edge[4] = {0, 0, 0, 0}, nearNow[4] = {0, 0, 0, 0};
    float strongest = 0;
    bool behind = false;
    for (const Threat& t : threats) {
        const float a = t.bearing;
        const int side = std::abs(a) <= 45 ? 2 : std::abs(a) >= 135 ? 3 : a > 0 ? 0 : 1;
        float* into = t.hunting ? edge : nearNow;
        into[side] = std::max(into[side], t.strength);
        strongest = std::max(strongest, t.strength);
        if (t.distance < kBehindThreatMetres && std::abs(a) >= kBehindDegrees) behind = true;
    }
    const float since = nearEdgeAt_ < 0 || clock < nearEdgeAt_ ? 1.0f : static_cast<float>(clock - nearEdgeAt_);
    nearEdgeAt_ = clock;
    bool lingering = false;
    for (int side = 0; side < 4; ++side) {
        nearEdge_[side] = edge[side] > 0 ? 0 : std::max(nearNow[side], nearEdge_[side] - 0.4f * since);  // about 1.5 s to go
        lingering = lingering || nearEdge_[side] > 0;
    }
    if (threats.empty() && !lingering) return;
    const double now = realClock_ ? ImGui::GetTime() : world.unscaledTime();
    // the nearer, the quicker it beats
    const float pulse = 0.7f + 0.3f * static_cast<float>(std::sin(now * (5.0 + 7.0 * strongest)));
    const float w = static_cast<float>(width), h = static_cast<float>(height), ws = windowScale(width, height);
    auto tintEdge = [&](int side, float band, ImU32 on) {
        const ImU32 none = on & ~IM_COL32_A_MASK;
        switch (side) {
        case 0: dl->AddRectFilledMultiColor(ImVec2(w - band, 0), ImVec2(w, h), none, on, on, none); break;
        case 1: dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(band, h), on, none, none, on); break;
        case 2: dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, band), on, on, none, none); break;
        default: dl->AddRectFilledMultiColor(ImVec2(0, h - band), ImVec2(w, h), none, none, on, on); break;
        }
    };
    for (int side = 0; side < 4; ++side) {
        if (edge[side] > 0)
            tintEdge(side, std::min(w, h) * (0.08f + 0.12f * edge[side]), IM_COL32(220, 0, 0, static_cast<int>(210 * edge[side] * pulse)));
        else if (nearEdge_[side] > 0)  // faint, steady, and wide enough to catch the eye
            tintEdge(side, std::min(w, h) * 0.14f, IM_COL32(240, 140, 40, static_cast<int>(120 * std::min(1.0f, nearEdge_[side] + 0.3f))));
    }
    // ...and round the crosshair, an arrowhead pointing the way each one comes from (up is
    // ahead, down behind), larger and redder the nearer it is
    ImDrawList* top = ImGui::GetForegroundDrawList();
    const ImVec2 mid(w * 0.5f, h * 0.5f);
    const float ring = std::min(w, h) * 0.2f;
    for (const Threat& t : threats) {
        const float b = t.bearing * math::kDeg2Rad;
        const ImVec2 dir(std::sin(b), -std::cos(b)), across(-dir.y, dir.x);
        const float size = (t.hunting ? 10.0f + 10.0f * t.strength : 18.0f + 8.0f * t.strength) * ws;
        const ImVec2 tip(mid.x + dir.x * (ring + size), mid.y + dir.y * (ring + size));
        const ImVec2 l(mid.x + dir.x * ring + across.x * size * 0.8f, mid.y + dir.y * ring + across.y * size * 0.8f);
        const ImVec2 r(mid.x + dir.x * ring - across.x * size * 0.8f, mid.y + dir.y * ring - across.y * size * 0.8f);
        const int alpha = static_cast<int>(255 * std::clamp((t.hunting ? 0.35f : 0.7f) + 0.65f * t.strength * pulse, 0.0f, 1.0f));
        const ImU32 fill = t.hunting ? IM_COL32(235, 20, 20, alpha) : IM_COL32(240, 150, 60, alpha);
        top->AddTriangleFilled(tip, l, r, fill);
        top->AddTriangle(tip, l, r, IM_COL32(10, 0, 0, alpha), std::max(1.5f, 2 * ws));
    }
    // The first time in a level an enemy hunts the player, the warning says once what it means;
    // and the first time one is only near (the orange arrowhead), what that means.
    bool hunted = false, near = false;
    for (const Threat& t : threats) (t.hunting ? hunted : near) = true;
    if (hunted) explainOnce(world, kExplainHunted, kHuntedExplainText, now);
    else if (near) explainOnce(world, kExplainNear, kNearExplainText, now);
    // ...and an enemy close behind the player: its steps, in words, at the bottom of the view
    if (behind) {
        const float fs = 22 * ws;
        const ImVec2 m = font_->CalcTextSizeA(fs, FLT_MAX, 0, kStepsBehindText);
        const float x0 = mid.x - m.x * 0.5f, y0 = h * 0.78f;
        top->AddRectFilled(ImVec2(x0 - 12 * ws, y0 - 6 * ws), ImVec2(x0 + m.x + 12 * ws, y0 + m.y + 6 * ws),
                           IM_COL32(0, 0, 0, static_cast<int>(170 + 60 * pulse)), 6 * ws);
        drawText(top, kStepsBehindText, x0, y0, x0 + m.x, y0 + m.y, fs, 4, {1, 0.55f, 0.45f, 1}, 0.75f + 0.25f * pulse, false);
    }
}

void Screens::explainOnce(World& world, int kind, const char* text, double now) {
    if (explained_[kind].count(world.sceneBuildIndex())) return;
    // the warning's own words come before the markers'; a marker's wait for the next turn
    const bool warning = kind == kExplainHunted || kind == kExplainNear;
    // (the red tint's words replace the orange one's at once: by their turn it would be too late)
    const bool over = warning && (explaining_ != kHuntedExplainText && (kind == kExplainHunted || explaining_ != kNearExplainText));
    if (now < explainUntil_ && !over) return;
    explained_[kind].insert(world.sceneBuildIndex());
    explaining_ = text;
    explainUntil_ = now + (warning ? 5.0 : 6.0);
}

void Screens::drawExplanation(int width, int height, double now) {
    if (!explaining_ || now >= explainUntil_) return;
    ImDrawList* top = ImGui::GetForegroundDrawList();
    const float w = static_cast<float>(width), h = static_cast<float>(height), ws = windowScale(width, height);
    const bool warning = explaining_ == kHuntedExplainText || explaining_ == kNearExplainText;
    const float fs = 20 * ws;
    const ImVec2 m = font_->CalcTextSizeA(fs, FLT_MAX, 0, explaining_);
    const float x0 = (w - m.x) * 0.5f, y0 = h * 0.3f;  // under the prompts and the level's title, over the crosshair
    top->AddRectFilled(ImVec2(x0 - 12 * ws, y0 - 6 * ws), ImVec2(x0 + m.x + 12 * ws, y0 + m.y + 6 * ws),
                       warning ? IM_COL32(40, 0, 0, 210) : IM_COL32(0, 0, 0, 200), 6 * ws);
    drawText(top, explaining_, x0, y0, x0 + m.x, y0 + m.y, fs, 4, warning ? Color{1, 0.75f, 0.7f, 1} : Color{1, 0.95f, 0.8f, 1}, 1,
             false);
}

// A strip along the top: the ticks of the compass round the view's heading, the letters of
// the four ways, and where each guide marker lies (a diamond in its colour; at the strip's
// end, half, when it lies outside its span).
int goalMarkerOf(const std::vector<double>& since, const std::vector<float>& metres) {
    constexpr double kTogether = 0.25;  // seconds apart that still count as one step's markers
    if (since.empty()) return -1;
    const double newest = *std::max_element(since.begin(), since.end());
    int best = -1;
    for (size_t i = 0; i < since.size(); ++i)
        if (since[i] >= newest - kTogether && (best < 0 || metres[i] < metres[static_cast<size_t>(best)])) best = static_cast<int>(i);
    return best;
}

Color goalTint(const Color& own, bool goal) {
    // a marker left white by its level turns gold as the goal; one with its own colour keeps it
    const bool white = own.r > 0.9f && own.g > 0.9f && own.b > 0.9f;
    if (goal && white) return Color{1.0f, 0.8f, 0.25f, own.a};
    if (!goal && white) return Color{0.82f, 0.82f, 0.8f, own.a};
    return own;
}

void Screens::drawCompass(World& world, const ViewInfo& view, ImDrawList* dl, const Rect& strip, float ws) {
    const float north = static_cast<float>(world.sceneSetting(kNorthSetting, 0.0));
    const float heading = compassHeading(view.rotation, north);
    constexpr float kSpan = 75;  // degrees either side of the heading
    const float cx = strip.x + strip.width * 0.5f, half = strip.width * 0.5f;
    const float y0 = strip.y, y1 = strip.y + strip.height;
    auto xOf = [&](float bearing) {
        float d = wrapDegrees(bearing - heading + 180.0f) - 180.0f;  // -180..180 from the heading
        return std::pair<float, float>(cx + d / kSpan * half, d);
    };
    dl->AddRectFilled(ImVec2(strip.x, y0), ImVec2(strip.x + strip.width, y1), IM_COL32(0, 0, 0, 140), 5 * ws);
    static const char* kWays[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (int b = 0; b < 360; b += 15) {
        const auto [x, d] = xOf(static_cast<float>(b));
        if (std::abs(d) > kSpan) continue;
        const float fade = std::clamp(1.3f - std::abs(d) / kSpan, 0.25f, 1.0f);
        const int a = static_cast<int>(255 * fade);
        if (b % 45 == 0) {
            const char* word = kWays[b / 45];
            const bool main = b % 90 == 0;
            const float fs = (main ? 17.0f : 13.0f) * ws;
            const ImVec2 m = font_->CalcTextSizeA(fs, FLT_MAX, 0, word);
            const ImU32 c = b == 0 ? IM_COL32(255, 120, 100, a) : main ? IM_COL32(245, 240, 225, a) : IM_COL32(190, 190, 180, a);
            dl->AddText(font_, fs, ImVec2(x - m.x * 0.5f + 1, y0 + 3 * ws + 1), IM_COL32(0, 0, 0, a), word);
            dl->AddText(font_, fs, ImVec2(x - m.x * 0.5f, y0 + 3 * ws), c, word);
        } else {
            dl->AddLine(ImVec2(x, y1 - 9 * ws), ImVec2(x, y1 - 3 * ws), IM_COL32(200, 200, 190, a), std::max(1.0f, 1.2f * ws));
        }
    }
    // the guide markers' ways (not the enemies': their own markers say where they are)
    for (const HudIndicator* hi : guides_) {
        auto [x, d] = xOf(compassBearing(view.eye, hi->anchor(), north));
        const bool outside = std::abs(d) > kSpan;
        x = std::clamp(x, strip.x + 6 * ws, strip.x + strip.width - 6 * ws);
        const bool goal = hi == goal_;
        const float r = (goal ? 8.0f : 5.0f) * ws, my = y1 - 2 * ws;
        const ImU32 c = col(goalTint(hi->color, goal), (outside ? 0.6f : 1.0f) * (goal ? 1.0f : 0.7f));
        dl->AddQuadFilled(ImVec2(x, my - r - 1.5f), ImVec2(x + r + 1.5f, my), ImVec2(x, my + r + 1.5f), ImVec2(x - r - 1.5f, my),
                          IM_COL32(0, 0, 0, 200));
        dl->AddQuadFilled(ImVec2(x, my - r), ImVec2(x + r, my), ImVec2(x, my + r), ImVec2(x - r, my), c);
    }
    // the heading: a notch in the middle
    dl->AddTriangleFilled(ImVec2(cx - 5 * ws, y1), ImVec2(cx + 5 * ws, y1), ImVec2(cx, y1 - 7 * ws), IM_COL32(255, 210, 90, 255));
}

void Screens::drawAd(World& world, int width, int height) {
    adButtons_.clear();
    Ads* ads = world.findService<Ads>();
    if (!ads || !ads->showing()) {
        adShownAt_ = -1;
        return;
    }
    // Seconds, not frames: at a low frame rate the world steps slower than the clock.
    const double now = realClock_ ? ImGui::GetTime() : world.unscaledTime();
    if (adShownAt_ < 0) adShownAt_ = now;
    ImDrawList* top = ImGui::GetForegroundDrawList();
    const float w = static_cast<float>(width), h = static_cast<float>(height), k = windowScale(width, height);
    top->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(12, 12, 18, 255));
    cover(-1e9f, -1e9f, 1e9f, 1e9f);
    top->AddRectFilledMultiColor(ImVec2(w * 0.15f, h * 0.2f), ImVec2(w * 0.85f, h * 0.7f), IM_COL32(60, 20, 90, 255),
                                 IM_COL32(20, 60, 110, 255), IM_COL32(10, 90, 70, 255), IM_COL32(90, 40, 20, 255));
    const bool rewarded = ads->showingPlacement() == "rewardedVideo";
    // what lies under the ad, so that one before the clear screen does not read as a death
    const FrontEndHooks* hooks = frontEndHooks(world);
    if (const std::string under = hooks ? hooks->adCaption() : std::string{}; !under.empty()) {
        const bool won = under.find("escaped") != std::string::npos;
        drawText(top, under, 0, h * 0.005f, w, h * 0.075f, 30 * k, 4, won ? Color{0.5f, 1, 0.55f, 1} : Color{0.9f, 0.9f, 0.9f, 1},
                 1, false);
    }
    drawText(top, "ADVERTISEMENT", 0, h * 0.08f, w, h * 0.18f, 34 * k, 4, {1, 1, 1, 1}, 1, false);
    drawText(top, rewarded ? "Watch to the end to continue" : "A word from our sponsor", w * 0.15f, h * 0.2f, w * 0.85f,
             h * 0.7f, 28 * k, 4, {1, 1, 1, 1}, 1, true);
    // The ad closes itself after adSeconds; a player gets a countdown of five seconds at most
    // before it may be closed with its reward. Once it has run, the line says so.
    const float left =
        std::max(0.0f, std::min(ads->adSeconds, 5.0f) - static_cast<float>(now - adShownAt_));
    std::string line;
    if (left > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", std::ceil(left));
        line = std::string(rewarded ? "Reward in " : "Closes in ") + buf + " s";
    } else {
        line = rewarded ? "Reward ready: press Close" : "You may close the ad";
    }
    drawText(top, line, 0, h * 0.72f, w, h * 0.8f, 24 * k, 4, {0.9f, 0.9f, 0.9f, 1}, 1, false);
    auto button = [&](const char* label, float x0, float y0, float x1, float y1, int result) {
        const bool hover = Rect{x0, y0, x1 - x0, y1 - y0}.contains(pointer_);
        top->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), hover ? IM_COL32(230, 230, 230, 255) : IM_COL32(200, 200, 200, 255), 6 * k);
        drawText(top, label, x0, y0, x1, y1, 22 * k, 4, {0.1f, 0.1f, 0.1f, 1}, 1, false);
        adButtons_.push_back({x0, y0, x1, y1, result});
    };
    const float bw = 200 * k, bh = 48 * k;
    if (rewarded) button("Skip", (w - bw) * 0.5f, h * 0.82f, (w + bw) * 0.5f, h * 0.82f + bh, 1);
    button("Close  X", w - 150 * k, 20 * k, w - 20 * k, 64 * k, left > 0 && rewarded ? 1 : 0);
}

// Offers the press to the ad, then to an open list, then to the control under the pointer. The
// first taker ends it, so nothing beneath an ad or a list reacts. A clickable is only remembered
// here and clicks on release, while sliders and drop-downs react at once.
void Screens::pointerDown(World& world, Vec2 p) {
    pointer_ = p;
    if (Ads* ads = world.findService<Ads>(); ads && ads->showing()) {
        for (const AdButton& b : adButtons_)
            if (p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1) {
                ads->close(b.result == 0 ? ShowResult::Finished : ShowResult::Skipped);
                break;
            }
        return;
    }
    // an open list takes the press
    if (auto* d = dynamic_cast<Dropdown*>(openList_.get())) {
        const Rect rc = screenRectOf(d->object());
        // Counts rows below the control: with the control at y 100 and 30 high, a press at 175
        // gives 45 / 30 = 1.5, which is option 1. The test for rel >= 0 is needed because -0.5
        // would also truncate to 0 and choose the first option.
        const float rel = (p.y - (rc.y + rc.height)) / std::max(rc.height, 1.0f);
        if (p.x >= rc.x && p.x < rc.x + rc.width && rel >= 0 && rel < static_cast<float>(d->options.size()))
            world.guarded(d, "onValueChanged", [&] { d->setValue(static_cast<int>(rel)); });
        // The list closes wherever the press fell, and that press does nothing else, so pressing
        // outside is a way to cancel.
        openList_.reset();
        return;
    }
    Component* hit = controlAt(world, p);
    if (!hit || !interactable(hit)) return;
    if (dynamic_cast<Clickable*>(hit)) {
        pressedRef_ = Ref<Component>(hit);
        if (auto* b = dynamic_cast<Button*>(hit)) {
            // The input button is held from now until pointerUp() lets it go. The name is stored
            // because the release relies on it and not on the control.
            heldVirtual_ = virtualButtonOf(*b);
            if (!heldVirtual_.empty()) world.input().setButtonHeld(heldVirtual_, true);
        }
    } else if (dynamic_cast<Slider*>(hit)) {
        dragging_ = Ref<Component>(hit);
        // Moves the slider to the pressed spot at once, without waiting for the pointer to move.
        pointerMove(world, p);
    } else if (dynamic_cast<Dropdown*>(hit)) {
        openList_ = Ref<Component>(hit);
    }
}

// Keeps the hovered button up to date and drags the slider taken by pointerDown(). A slider
// follows the pointer even when it leaves the control, until the release.
void Screens::pointerMove(World& world, Vec2 p) {
    pointer_ = p;
    // the pointer-enter and pointer-exit events of the button the pointer reaches
    Ads* ads = world.findService<Ads>();
    // While an ad shows, no button counts as reached, so one that was hovered gets its exit event.
    Button* now = ads && ads->showing() ? nullptr : dynamic_cast<Button*>(controlAt(world, p));
    if (now && !now->isInteractable()) now = nullptr;
    if (Component* was = hovered_.get(); was != now) {
        // Stored before the events run, so that further moves over the same button do not fire
        // them again. The old button's exit comes before the new one's enter.
        hovered_ = Ref<Component>(now);
        if (auto* b = dynamic_cast<Button*>(was)) world.guarded(b, "onPointerExit", [&] { b->pointerExit(); });
        if (now) world.guarded(now, "onPointerEnter", [&] { now->pointerEnter(); });
    }
    if (auto* s = dynamic_cast<Slider*>(dragging_.get())) {
        const Rect rc = screenRectOf(s->object());
        // The clamp pins the value to an end when the pointer is past the track. For a slider at x
        // 100 and 200 wide, 150 gives 0.25, or 2.5 on a range of 0 to 10.
        const float t = std::clamp((p.x - rc.x) / std::max(rc.width, 1.0f), 0.0f, 1.0f);
        world.guarded(s, "onValueChanged", [&] { s->setValue(s->minValue + (s->maxValue - s->minValue) * t); });
    }
}

// Finishes a press and returns the control that was clicked, or null when there was no click. The
// drag, the held button and the pressed control are all cleared before the click runs, so its
// handler finds no press in progress.
Component* Screens::pointerUp(World& world, Vec2 p) {
    pointer_ = p;
    dragging_.reset();
    // Released wherever the pointer ends up; tying it to the control would leave the input held
    // after sliding off the button.
    if (!heldVirtual_.empty()) {
        world.input().setButtonHeld(heldVirtual_, false);
        heldVirtual_.clear();
    }
    Component* was = pressedRef_.get();
    pressedRef_.reset();
    if (!was) return nullptr;
    // a press counts when it is let go over the control it began on, as a finger's tap does
    if (controlAt(world, p) != was || !interactable(was)) return nullptr;
    auto* c = dynamic_cast<Clickable*>(was);
    if (!c) return nullptr;
    world.guarded(was, "click", [&] { c->click(); });
    return was;
}

// Passes a pause request to the level's hooks and returns their answer. It is false while an ad is
// showing or when there are no hooks.
bool Screens::pressPause(World& world) {
    // the ad stand-in covers every button
    if (Ads* ads = world.findService<Ads>(); ads && ads->showing()) return false;
    FrontEndHooks* hooks = frontEndHooks(world);
    return hooks && hooks->pressEscape();
}

}  // namespace nl::desktop
