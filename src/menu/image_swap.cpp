/*
 * Puts a sprite on an image control, either a stored name on a referenced object or a passed name
 * on the behaviour's own object.
 */
#include "menu/image_swap.h"

namespace nl::menu {

namespace {

nl::Image& imageOn(SceneObject& o) {
    return nl::require<nl::Image>(o);
}

}  // namespace

NL_REGISTER(imagePicker, Behaviour)

void imagePicker::bind(Binder<imagePicker>& b) {
    b.field("icon", &imagePicker::icon).unit("sprite");
    b.field("ItemImage", &imagePicker::ItemImage).require();
    b.method("Image", &imagePicker::Image);
}

void imagePicker::Image() { imageOn(*ItemImage).setSprite(icon); }

NL_REGISTER(updateimage, Behaviour)

void updateimage::bind(Binder<updateimage>& b) {
    b.method("updateImage", &updateimage::updateImage);
    b.validate([](updateimage& u, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // The empty first string ties the problem to no field, because the Image is looked up on
        // the object itself.
        if (!u.object().getComponent<nl::Image>()) out.push_back({"", "needs an Image on the same object"});
    });
}

void updateimage::updateImage(std::string icon) { imageOn(object()).setSprite(std::move(icon)); }

}  // namespace nl::menu
