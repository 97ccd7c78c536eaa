#include "player/touch_input.h"

#include "platform/physics.h"
#include "platform/rendering.h"

namespace nl {

NL_REGISTER(FPSControllerShoot, Behaviour)
NL_REGISTER(OnTouchDown, Behaviour)
NL_REGISTER(TouchButton, Behaviour)

void FPSControllerShoot::bind(Binder<FPSControllerShoot>& b) {
    b.field("velocity", &FPSControllerShoot::velocity).unit("force of the push, cube's own axes");
}

void OnTouchDown::bind(Binder<OnTouchDown>&) {}

void TouchButton::bind(Binder<TouchButton>& b) {
    b.field("OnButtonPress", &TouchButton::OnButtonPress);
    b.method(Physics::kPressMessage, &TouchButton::OnMouseDown);
}

void FPSControllerShoot::Update() {
    const Input& in = world().input();
    if (!in.pointerDown()) return;
    Camera* cam = &Camera::needMain(world());
    SceneObject* cube = createPrimitive(world(), PrimitiveShape::Box);
    cube->transform().setPosition(cam->transform().position());
    auto* body = cube->addComponent<Rigidbody>();
    const Vec2 s = in.pointerPosition();
    const Vec3 p = cam->screenToWorldPoint({s.x, s.y, 10.0f});
    cube->transform().lookAt(p);
    const Vec3 from = transform().position();
    const Vec3 d = glm::length(p - from) > 1e-6f ? glm::normalize(p - from) : Vec3(0.0f);
    // In the cube's own axes, as the gun always did: d is followed exactly only when it is
    // the world's forward axis (the cube then faces it); any other tap goes off that line.
    body->addRelativeForce(d * velocity);
}

void OnTouchDown::Update() {
    const auto& touches = world().input().touches();
    // The first touch is the on-screen pad's.
    for (size_t i = 1; i < touches.size(); ++i) {
        const Touch& t = touches[i];
        if (t.phase != TouchPhase::Began) continue;
        Camera* cam = &Camera::needMain(world());
        const Camera::Ray r = cam->screenPointToRay(t.position);
        RaycastHit hit;
        if (Physics::of(world()).raycast(r.origin, r.direction, hit))
            hit.object->sendMessage(Physics::kPressMessage, {}, true);
    }
}

namespace {
struct TouchButtonShared {
    Ref<SceneObject> pressing;
};
}  // namespace

void TouchButton::OnMouseDown() {
    auto& shared = world().classState<TouchButtonShared>();
    const Ref<SceneObject> before = shared.pressing;
    shared.pressing = Ref<SceneObject>(&object());
    OnButtonPress.invoke(world());
    shared.pressing = before;
}

SceneObject* TouchButton::pressing(World& w) { return w.classState<TouchButtonShared>().pressing.get(); }

}  // namespace nl
