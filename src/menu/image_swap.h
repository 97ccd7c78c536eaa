#pragma once
// Two small behaviours of menu controls that swap a picture.
#include "platform/ui.h"
#include "platform/world.h"

#include <string>

namespace nl::menu {

/// Puts `icon` on the image control of `ItemImage` when `Image` is called.
class imagePicker : public Behaviour {
    NL_BINDING(imagePicker)
public:
    std::string icon;  ///< sprite name
    Ref<SceneObject> ItemImage;

    void Image();
};

/// Sits on an object with an image control and shows the sprite it is given.
class updateimage : public Behaviour {
    NL_BINDING(updateimage)
public:
    void updateImage(std::string icon);
};

}  // namespace nl::menu
