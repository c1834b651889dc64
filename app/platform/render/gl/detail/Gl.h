#pragma once
// The OpenGL 3.3 core API, called straight through the GL dispatch library.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
