#pragma once
// OpenGL 3.3 core entry points. Mesa's libGL exports every core function, so the prototypes are
// enough; no loader is needed. In the browser: OpenGL ES 3.0 (WebGL 2), the same calls.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
/// The first lines of every shader: GLSL ES 3.00 with full precision (a phone's GPU has it).
#define NL_GLSL_HEADER \
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp samplerCube;\n" \
    "precision highp sampler2DShadow;\nprecision highp sampler2DArray;\nprecision highp samplerCubeShadow;\nprecision highp sampler3D;\n"
#else
#define NL_GLSL_HEADER "#version 330 core\n"
#endif
#ifndef __EMSCRIPTEN__
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
