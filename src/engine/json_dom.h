#pragma once
// The engine's name for the JSON tree with positions (declared in platform/ so kits may read
// their asset files with it too).
#include "platform/json_tree.h"
