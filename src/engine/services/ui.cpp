// UI components, the screen and the immediate-mode pass.
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace nl {

// ---------------------------------------------------------------- rectangles

NL_REGISTER(RectTransform, Component)

void RectTransform::bind(Binder<RectTransform>& b) {
    b.field("anchorMin", &RectTransform::anchorMin);
    b.field("anchorMax", &RectTransform::anchorMax);
    b.field("position", &RectTransform::position).unit("pixels");
    b.field("size", &RectTransform::size).unit("pixels");
    b.field("pivot", &RectTransform::pivot);
}

// Goes up through screenRectOf, so a parent's SafeArea narrows its children too. A parent without
// a RectTransform passes on the rectangle of its own parent, and a root object gets the whole
// window.
static Rect parentRect(const SceneObject& o) {
    if (SceneObject* p = o.parentObject()) return screenRectOf(*p);
    const Screen& s = o.world().service<Screen>();
    return Rect{0, 0, static_cast<float>(s.width()), static_cast<float>(s.height())};
}

Rect RectTransform::screenRect() const {
    const Rect p = parentRect(object());
    // reference pixels to window pixels; anchors are fractions and need no scale
    const float k = uiScaleOf(object());
    const Vec3 sz = size * k, pos = position * k;
    const float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
    const float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
    Rect r;
    // A negative size can exceed the anchored span; the width then stops at 0 instead of turning
    // the rectangle inside out.
    r.width = std::max(0.0f, ax1 - ax0 + sz.x);
    r.height = std::max(0.0f, ay1 - ay0 + sz.y);
    const float px = ax0 + (ax1 - ax0) * pivot.x + pos.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + pos.y;
    r.x = px - r.width * pivot.x;
    r.y = py - r.height * pivot.y;
    return r;
}

// Layout and pointer tests should use this and not RectTransform::screenRect, which leaves out the
// object's own SafeArea.
Rect screenRectOf(const SceneObject& o) {
    Rect r = o.getComponent<RectTransform>() ? o.getComponent<RectTransform>()->screenRect() : parentRect(o);
    if (auto* safe = o.getComponent<SafeArea>()) {
        const Screen& s = o.world().service<Screen>();
        const Screen::Insets in = s.safeInsets();
        // The margin is in reference pixels and is scaled, while the insets are window pixels
        // already. With a left inset of 40, margin 10 and scale 2, a rectangle starting at 0 moves
        // to 60.
        const float m = safe->margin * uiScaleOf(o);
        const float x0 = std::max(r.x, in.left) + m, y0 = std::max(r.y, in.top) + m;
        const float x1 = std::min(r.x + r.width, static_cast<float>(s.width()) - in.right) - m;
        const float y1 = std::min(r.y + r.height, static_cast<float>(s.height()) - in.bottom) - m;
        r = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return r;
}

// ---------------------------------------------------------------- scaling

NL_REGISTER(CanvasScaler, Component)

void CanvasScaler::bind(Binder<CanvasScaler>& b) {
    b.field("referenceResolution", &CanvasScaler::referenceResolution).unit("pixels");
    b.enumField("screenMatchMode", &CanvasScaler::screenMatchMode, {"MatchWidthOrHeight", "Expand", "Shrink"});
    b.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight).range(0, 1);
    b.validate([](CanvasScaler& c, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // Written as a negated test so that a NaN, which fails every comparison, is reported as
        // well.
        if (!(c.referenceResolution.x >= 1 && c.referenceResolution.y >= 1))
            out.emplace_back("referenceResolution", "the reference resolution needs a width and a height of 1 or more");
    });
}

// Both sides are raised to at least 1, which keeps the divisions and logarithms below finite.
// Expand takes the smaller ratio, so the whole reference area fits; Shrink takes the larger, so it
// covers the window.
float CanvasScaler::scaleFactor(int w, int h) const {
    const float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    const float sw = static_cast<float>(std::max(1, w)) / rw, sh = static_cast<float>(std::max(1, h)) / rh;
    switch (screenMatchMode) {
    case Mode::Expand: return std::min(sw, sh);
    case Mode::Shrink: return std::max(sw, sh);
    case Mode::MatchWidthOrHeight: break;
    }
    const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blends the ratios by their logarithms, so twice as wide and half as high cancel out: sw 2
    // and sh 0.5 at t 0.5 give 1, where a plain average would give 1.25.
    return std::exp2(std::log2(sw) * (1 - t) + std::log2(sh) * t);
}

// The nearest enabled scaler on the object or above it decides alone; scalers higher up are not
// multiplied in. Without one, a reference pixel is a window pixel.
float uiScaleOf(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->object().getComponent<CanvasScaler>(); c && c->enabled()) {
            const Screen& s = o.world().service<Screen>();
            return c->scaleFactor(s.width(), s.height());
        }
    return 1.0f;
}

NL_REGISTER(SafeArea, Component)
void SafeArea::bind(Binder<SafeArea>& b) { b.field("margin", &SafeArea::margin).unit("reference pixels").range(0, 10000); }

// ---------------------------------------------------------------- graphics

NL_REGISTER_ABSTRACT(Graphic, Component)

void Graphic::bind(Binder<Graphic>& b) {
    b.field("color", &Graphic::color);
    b.field("raycastTarget", &Graphic::raycastTarget);
}

float Graphic::groupAlpha() const {
    float a = color.a;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (FadeGroup* f : t->object().getComponents<FadeGroup>())
            if (f->enabled()) a *= f->alpha;
    return a;
}

NL_REGISTER(Panel, Graphic)
void Panel::bind(Binder<Panel>&) {}

NL_REGISTER(Text, Graphic)
void Text::bind(Binder<Text>& b) {
    b.field("text", &Text::text);
    b.field("fontSize", &Text::fontSize).range(1, 512);
    b.enumField("alignment", &Text::alignment,
                {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                 "LowerCenter", "LowerRight"});
    b.method("SetText", &Text::setText);
}

NL_REGISTER(Image, Graphic)
void Image::bind(Binder<Image>& b) {
    b.field("sprite", &Image::sprite);
    b.field("fillAmount", &Image::fillAmount).range(0, 1);
    b.method("SetSprite", &Image::setSprite);
}

// ---------------------------------------------------------------- controls

void invokeWithValue(const Event& e, World& w, const Arg& value) {
    for (const EventCall& call : e.calls) {
        // A call with an argument saved in the scene keeps it and ignores the control's value. It
        // is run as an event of its own, which keeps the calls in their listed order.
        if (!std::holds_alternative<std::monostate>(call.arg)) {
            Event one;
            one.calls.push_back(call);
            one.invoke(w);
            continue;
        }
        SceneObject* target = call.target.get();
        if (!target) {
            // A missing target or component is reported and the loop goes on, so one broken call
            // does not silence the rest.
            w.fault(nullptr, "event call " + call.className + "." + call.method, "missing reference to its target");
            continue;
        }
        Component* c = target->getComponent(call.className);
        if (!c) {
            w.log("error: event call " + call.className + "." + call.method + ": " + target->path() + " has no " +
                  call.className);
            continue;
        }
        const MethodInfo* m = c->binding().method(call.method);
        // Stays as it is when the method is not in the binding or takes some other kind of
        // argument.
        Arg a = value;
        if (m) {
            // The value as the method takes it: a toggle's bool to an int method, a slider's float
            // to an int one.
            double d = std::holds_alternative<float>(value) ? std::get<float>(value)
                       : std::holds_alternative<int>(value) ? std::get<int>(value)
                       : std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? 1 : 0) : 0;
            // The cast drops the fraction, so a slider at 2.9 passes 2 to an int method.
            if (m->arg == ArgKind::Int) a = static_cast<int>(d);
            else if (m->arg == ArgKind::Float) a = static_cast<float>(d);
            else if (m->arg == ArgKind::Bool) a = d != 0;
        }
        w.callMethod(*c, call.method, a);
    }
}

NL_REGISTER_ABSTRACT(Selectable, Graphic)
void Selectable::bind(Binder<Selectable>& b) { b.field("interactable", &Selectable::interactable); }

// One enabled FadeGroup with interactable off, here or on any ancestor, switches the control off;
// a group further down cannot switch it on again.
bool Selectable::isInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (FadeGroup* f : t->object().getComponents<FadeGroup>())
            if (f->enabled() && !f->interactable) return false;
    return true;
}

NL_REGISTER(Button, Selectable)
void Button::bind(Binder<Button>& b) {
    b.field("onClick", &Button::onClick);
    b.field("onPointerEnter", &Button::onPointerEnter);
    b.field("onPointerExit", &Button::onPointerExit);
    b.field("label", &Button::label);
    b.method("Click", &Button::clickByName);
}

// A click on a control that is off is still logged, but runs no handler.
void Button::click() {
    if (!isInteractable()) {
        world().log("ui: click " + object().path() + " (not interactable)");
        return;
    }
    world().log("ui: click " + object().path());
    onClick.invoke(world());
}

void Button::pointerEnter() {
    if (isInteractable()) onPointerEnter.invoke(world());
}

// Unlike pointerEnter this does not ask isInteractable, so a button switched off while the pointer
// is over it still runs its exit handlers.
void Button::pointerExit() { onPointerExit.invoke(world()); }

NL_REGISTER(Slider, Selectable)
void Slider::bind(Binder<Slider>& b) {
    b.field("value", &Slider::value);
    b.field("minValue", &Slider::minValue);
    b.field("maxValue", &Slider::maxValue);
    b.field("onValueChanged", &Slider::onValueChanged);
    b.method("SetValue", &Slider::setValue);
    b.validate([](Slider& s, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // The order matters beyond the message: setValue clamps between these two, and std::clamp
        // needs the lower bound not to exceed the upper.
        if (!(s.minValue < s.maxValue)) out.emplace_back("maxValue", "maxValue must be above minValue");
        else if (s.value < s.minValue || s.value > s.maxValue) out.emplace_back("value", "value is outside minValue..maxValue");
    });
}

// The new value is stored before the handlers run, so they read the new state, and a handler that
// sets the same value again returns at the comparison instead of looping. The comparison comes
// after the clamp: pushing past an end where the slider already stands notifies no one.
void Slider::setValue(float v) {
    v = std::clamp(v, minValue, maxValue);
    if (v == value) return;
    value = v;
    invokeWithValue(onValueChanged, world(), value);
}

// For showing a value that comes from elsewhere, without running the handlers that would answer
// it.
void Slider::setValueWithoutNotify(float v) { value = std::clamp(v, minValue, maxValue); }

// With minValue 0, maxValue 10 and value 2.5 this is 0.25. An empty range gives 0 rather than a
// division by zero.
float Slider::normalizedValue() const {
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

NL_REGISTER(Toggle, Selectable)
void Toggle::bind(Binder<Toggle>& b) {
    b.field("isOn", &Toggle::isOn);
    b.field("onValueChanged", &Toggle::onValueChanged);
    b.method("SetIsOn", &Toggle::setIsOn);
}

// Only a real change notifies, and isOn is stored first, so two toggles that set each other
// settle.
void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    invokeWithValue(onValueChanged, world(), isOn);
}

NL_REGISTER(Dropdown, Selectable)
void Dropdown::bind(Binder<Dropdown>& b) {
    b.field("options", &Dropdown::options);
    b.field("value", &Dropdown::value).range(0, 1e6f);
    b.field("onValueChanged", &Dropdown::onValueChanged);
    b.method("SetValue", &Dropdown::setValue);
    b.validate([](Dropdown& d, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // An empty list is passed over, since there is no last option to compare with.
        if (!d.options.empty() && d.value >= static_cast<int>(d.options.size()))
            out.emplace_back("value", "value " + std::to_string(d.value) + " is past the last option");
    });
}

void Dropdown::setValue(int v) {
    // With no options the only index is 0, and selectedText then returns an empty string.
    const int last = std::max(0, static_cast<int>(options.size()) - 1);
    v = std::clamp(v, 0, last);
    if (v == value) return;
    value = v;
    invokeWithValue(onValueChanged, world(), value);
}

std::string Dropdown::selectedText() const {
    return value >= 0 && value < static_cast<int>(options.size()) ? options[value] : std::string();
}

// ---------------------------------------------------------------- fades

NL_REGISTER(FadeGroup, Component)
void FadeGroup::bind(Binder<FadeGroup>& b) {
    b.field("alpha", &FadeGroup::alpha).range(0, 1);
    b.field("fadeSeconds", &FadeGroup::fadeSeconds).unit("s of unscaled time").range(0, 3600);
    b.field("interactable", &FadeGroup::interactable);
    b.field("blocksRaycasts", &FadeGroup::blocksRaycasts);
    b.method("FadeIn", &FadeGroup::fadeIn);
    b.method("FadeOut", &FadeGroup::fadeOut);
}

// Starting with the target at the present alpha means no fade is pending. The flag keeps a second
// Awake from listing the group twice, which would advance its fades at double speed.
void FadeGroup::Awake() {
    target_ = alpha;
    if (!registered_) {
        world().service<Screen>().add(this);
        registered_ = true;
    }
}

// Screen holds plain pointers, so a group must leave the list before it is gone. findService is
// used because the screen may no longer be there when a world is torn down.
FadeGroup::~FadeGroup() {
    if (registered_ && hasWorld())
        if (auto* s = world().findService<Screen>()) s->remove(this);
}

void FadeGroup::fadeIn() { fadeTo(1, fadeSeconds); }
void FadeGroup::fadeOut() { fadeTo(0, fadeSeconds); }

// A fade starts from the present alpha, so calling this in the middle of another one turns it
// round without a jump. A time of 0 or less sets the alpha at once.
void FadeGroup::fadeTo(float target, float seconds) {
    target_ = std::clamp(target, 0.0f, 1.0f);
    if (seconds <= 0) {
        alpha = target_;
        active_ = false;
        return;
    }
    // With seconds 2 the rate is 0.5 a second, so going from 0.5 to 1 takes one second.
    rate_ = 1.0f / seconds;  // a full fade takes `seconds`; a partial one its share
    active_ = alpha != target_;
}

void FadeGroup::advance(float dt) {
    if (!active_) return;
    const float step = rate_ * dt;
    // The step is cut off at the target, so alpha ends exactly on it and the equality test below
    // can end the fade: 0.95 plus a step of 0.1 gives 1, not 1.05.
    alpha = alpha < target_ ? std::min(target_, alpha + step) : std::max(target_, alpha - step);
    if (alpha == target_) active_ = false;
}

// ---------------------------------------------------------------- screen

void Screen::setSize(int w, int h) {
    width_ = std::max(1, w);
    height_ = std::max(1, h);
}

// Queues the picture for this frame only; afterUpdate empties the list, so a caller has to draw
// again every frame.
void Screen::drawTexture(const Rect& r, std::string texture, Color tint) {
    draws_.push_back(GuiDraw{r, std::move(texture), tint});
}

void Screen::add(FadeGroup* f) { fades_.push_back(f); }
void Screen::remove(FadeGroup* f) { std::erase(fades_, f); }

void Screen::afterUpdate() {
    draws_.clear();  // this frame's screen pass comes after this step
    // Unscaled time lets menus fade while the game's time stands still. A group that is inactive
    // is not advanced and goes on from the same alpha when it is active again.
    const float dt = world_.unscaledDeltaTime();
    for (FadeGroup* f : fades_)
        if (f->isActiveAndEnabled()) f->advance(dt);
}

void Screen::onSceneUnloading() { draws_.clear(); }

// Looks for a button the player could press now that makes the given call on the receiver's
// object. Reachability is part of the test, so a button covered at its centre does not count.
// Returns null when none matches.
Button* Screen::shownButtonCalling(const Component& receiver, std::string_view method, std::optional<int> arg) const {
    Button* found = nullptr;
    world_.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (Button* b : o.getComponents<Button>()) {
            if (!b->isInteractable() || !reachable(*b)) continue;
            for (const EventCall& c : b->onClick.calls) {
                if (c.method != method || c.target.get() != &receiver.object()) continue;
                // A call that names no class matches on object and method alone.
                if (!c.className.empty() && c.className != receiver.binding().name) continue;
                // When arg is given, only a saved int of that value matches; a call without an
                // argument or with a float does not.
                if (arg && !(std::holds_alternative<int>(c.arg) && std::get<int>(c.arg) == *arg)) continue;
                found = b;
                return false;
            }
        }
        return true;
    });
    return found;
}

namespace {
/// No FadeGroup on o or above lets rays through.
bool blocksRays(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        for (FadeGroup* f : t->object().getComponents<FadeGroup>())
            if (f->enabled() && !f->blocksRaycasts) return false;
    return true;
}
}  // namespace

Component* Screen::controlAt(Vec2 p) const { return controlAt(p, nullptr); }

// Finds the topmost graphic under the point first and its control second. A plain panel over a
// button therefore hides it, while a label inside a button leads to the button. Objects for which
// passOver returns true are ignored. The control may be one that is not interactable; callers test
// that themselves.
Component* Screen::controlAt(Vec2 p, const std::function<bool(const SceneObject&)>& passOver) const {
    const SceneObject* top = nullptr;
    world_.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        if (passOver && passOver(o)) return true;
        // Later objects in the visit replace earlier ones, which matches the drawing order.
        for (Graphic* g : o.getComponents<Graphic>())
            if (g->enabled() && g->raycastTarget && screenRectOf(o).contains(p) && blocksRays(o)) top = &o;
        return true;
    });
    // Climbs from the graphic to the nearest object with a control; null means the point is on
    // nothing or on a graphic that belongs to none.
    for (const Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->object().components())
            if (dynamic_cast<Clickable*>(c.get()) || dynamic_cast<Slider*>(c.get()) || dynamic_cast<Dropdown*>(c.get()))
                return c.get();
    return nullptr;
}

// Tests the centre alone: for a rectangle at (860, 490) of 200x100 that is (960, 540). The
// component must be the very control found there, so one that is not a control is never reachable.
bool Screen::reachable(const Component& c) const {
    if (!c.isActiveAndEnabled()) return false;
    if (auto* s = dynamic_cast<const Selectable*>(&c); s && !s->isInteractable()) return false;
    const Rect r = screenRectOf(c.object());
    return controlAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f}) == &c;
}

// Unlike controlAt, this considers only interactable clickable controls, so a plain graphic or a
// switched-off button on top does not stop the search from finding one beneath.
Clickable* Screen::hit(Vec2 point) const {
    Clickable* top = nullptr;
    world_.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (auto& c : o.components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            auto* k = dynamic_cast<Clickable*>(c.get());
            if (!s || !k || !s->isInteractable() || !s->raycastTarget) continue;
            // True means the pointer passes through: an enabled FadeGroup here or above has
            // blocksRaycasts off, and the control is skipped.
            bool blocked = false;
            for (const Transform* t = &o.transform(); t && !blocked; t = t->parent())
                for (FadeGroup* f : t->object().getComponents<FadeGroup>())
                    if (f->enabled() && !f->blocksRaycasts) blocked = true;
            if (!blocked && screenRectOf(o).contains(point)) top = k;  // later in scene order draws on top
        }
        return true;
    });
    return top;
}

}  // namespace nl
