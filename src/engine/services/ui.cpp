// UI components, the screen and the immediate-mode pass.
#include "platform/ui.h"

#include <algorithm>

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

static Rect parentRect(const SceneObject& o) {
    if (SceneObject* p = o.parentObject()) return screenRectOf(*p);
    const Screen& s = o.world().service<Screen>();
    return Rect{0, 0, static_cast<float>(s.width()), static_cast<float>(s.height())};
}

Rect RectTransform::screenRect() const {
    const Rect p = parentRect(object());
    const float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
    const float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
    Rect r;
    r.width = std::max(0.0f, ax1 - ax0 + size.x);
    r.height = std::max(0.0f, ay1 - ay0 + size.y);
    const float px = ax0 + (ax1 - ax0) * pivot.x + position.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + position.y;
    r.x = px - r.width * pivot.x;
    r.y = py - r.height * pivot.y;
    return r;
}

Rect screenRectOf(const SceneObject& o) {
    if (auto* rt = o.getComponent<RectTransform>()) return rt->screenRect();
    return parentRect(o);
}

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
        if (!std::holds_alternative<std::monostate>(call.arg)) {
            Event one;
            one.calls.push_back(call);
            one.invoke(w);
            continue;
        }
        SceneObject* target = call.target.get();
        if (!target) {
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
        Arg a = value;
        if (m) {
            // The value as the method takes it: a toggle's bool to an int method, a slider's float
            // to an int one.
            double d = std::holds_alternative<float>(value) ? std::get<float>(value)
                       : std::holds_alternative<int>(value) ? std::get<int>(value)
                       : std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? 1 : 0) : 0;
            if (m->arg == ArgKind::Int) a = static_cast<int>(d);
            else if (m->arg == ArgKind::Float) a = static_cast<float>(d);
            else if (m->arg == ArgKind::Bool) a = d != 0;
        }
        w.callMethod(*c, call.method, a);
    }
}

NL_REGISTER_ABSTRACT(Selectable, Graphic)
void Selectable::bind(Binder<Selectable>& b) { b.field("interactable", &Selectable::interactable); }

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
    b.field("label", &Button::label);
    b.method("Click", &Button::clickByName);
}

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

NL_REGISTER(Slider, Selectable)
void Slider::bind(Binder<Slider>& b) {
    b.field("value", &Slider::value);
    b.field("minValue", &Slider::minValue);
    b.field("maxValue", &Slider::maxValue);
    b.field("onValueChanged", &Slider::onValueChanged);
    b.method("SetValue", &Slider::setValue);
    b.validate([](Slider& s, World&, std::vector<std::pair<std::string, std::string>>& out) {
        if (!(s.minValue < s.maxValue)) out.emplace_back("maxValue", "maxValue must be above minValue");
        else if (s.value < s.minValue || s.value > s.maxValue) out.emplace_back("value", "value is outside minValue..maxValue");
    });
}

void Slider::setValue(float v) {
    v = std::clamp(v, minValue, maxValue);
    if (v == value) return;
    value = v;
    invokeWithValue(onValueChanged, world(), value);
}

void Slider::setValueWithoutNotify(float v) { value = std::clamp(v, minValue, maxValue); }

float Slider::normalizedValue() const {
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

NL_REGISTER(Toggle, Selectable)
void Toggle::bind(Binder<Toggle>& b) {
    b.field("isOn", &Toggle::isOn);
    b.field("onValueChanged", &Toggle::onValueChanged);
    b.method("SetIsOn", &Toggle::setIsOn);
}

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
        if (!d.options.empty() && d.value >= static_cast<int>(d.options.size()))
            out.emplace_back("value", "value " + std::to_string(d.value) + " is past the last option");
    });
}

void Dropdown::setValue(int v) {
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

void FadeGroup::Awake() {
    target_ = alpha;
    if (!registered_) {
        world().service<Screen>().add(this);
        registered_ = true;
    }
}

FadeGroup::~FadeGroup() {
    if (registered_ && hasWorld())
        if (auto* s = world().findService<Screen>()) s->remove(this);
}

void FadeGroup::fadeIn() { fadeTo(1, fadeSeconds); }
void FadeGroup::fadeOut() { fadeTo(0, fadeSeconds); }

void FadeGroup::fadeTo(float target, float seconds) {
    target_ = std::clamp(target, 0.0f, 1.0f);
    if (seconds <= 0) {
        alpha = target_;
        active_ = false;
        return;
    }
    rate_ = 1.0f / seconds;  // a full fade takes `seconds`; a partial one its share
    active_ = alpha != target_;
}

void FadeGroup::advance(float dt) {
    if (!active_) return;
    const float step = rate_ * dt;
    alpha = alpha < target_ ? std::min(target_, alpha + step) : std::max(target_, alpha - step);
    if (alpha == target_) active_ = false;
}

// ---------------------------------------------------------------- screen

void Screen::setSize(int w, int h) {
    width_ = std::max(1, w);
    height_ = std::max(1, h);
}

void Screen::drawTexture(const Rect& r, std::string texture, Color tint) {
    draws_.push_back(GuiDraw{r, std::move(texture), tint});
}

void Screen::add(FadeGroup* f) { fades_.push_back(f); }
void Screen::remove(FadeGroup* f) { std::erase(fades_, f); }

void Screen::afterUpdate() {
    draws_.clear();  // this frame's screen pass comes after this step
    const float dt = world_.unscaledDeltaTime();
    for (FadeGroup* f : fades_)
        if (f->isActiveAndEnabled()) f->advance(dt);
}

void Screen::onSceneUnloading() { draws_.clear(); }

Button* Screen::shownButtonCalling(const Component& receiver, std::string_view method, std::optional<int> arg) const {
    Button* found = nullptr;
    world_.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (Button* b : o.getComponents<Button>()) {
            if (!b->isInteractable()) continue;
            for (const EventCall& c : b->onClick.calls) {
                if (c.method != method || c.target.get() != &receiver.object()) continue;
                if (!c.className.empty() && c.className != receiver.binding().name) continue;
                if (arg && !(std::holds_alternative<int>(c.arg) && std::get<int>(c.arg) == *arg)) continue;
                found = b;
                return false;
            }
        }
        return true;
    });
    return found;
}

Clickable* Screen::hit(Vec2 point) const {
    Clickable* top = nullptr;
    world_.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (auto& c : o.components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            auto* k = dynamic_cast<Clickable*>(c.get());
            if (!s || !k || !s->isInteractable() || !s->raycastTarget) continue;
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
