#pragma once
// How the level flow's log lines print values: floats in their shortest form ("0.16", "100"),
// rotations as "(x, y, z, w)".
#include "platform/math.h"

#include <cstdio>
#include <string>

namespace nl {

inline std::string logText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

inline std::string logText(const Quat& q) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f, %.1f)", static_cast<double>(q.x), static_cast<double>(q.y),
                  static_cast<double>(q.z), static_cast<double>(q.w));
    return buf;
}

}  // namespace nl
