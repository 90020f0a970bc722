#pragma once
// OpenGL 3.3 core entry points. Linux's libGL exports every core function, so the prototypes are
// enough and no loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#ifdef __EMSCRIPTEN__
// The web build: OpenGL ES 3.0 (WebGL 2), whose functions emscripten links in directly.
#include <GLES3/gl3.h>
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif
