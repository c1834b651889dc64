/*
 * Builds an OpenGL context that has no surface. The static display step comes first, run ahead by
 * prepareWindow or by the constructor itself, which then picks a configuration, makes the context
 * and makes it current. The members are set only once all of that has succeeded.
 */
#include "platform/window/egl/EglHeadlessWindow.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

namespace refit {

void* EglHeadlessWindow::initialiseDisplay() {
    EGLDisplay display =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // The device platform is tried only when the surfaceless one yields no display; a display that
    // is found but fails to initialise is not replaced.
    if (display == EGL_NO_DISPLAY)
        display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        throw std::runtime_error("GlContext: no headless EGL display (surfaceless or device)");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        throw std::runtime_error("GlContext: eglInitialize failed");
    return display;
}

EglHeadlessWindow::EglHeadlessWindow() {
    // A display initialised again keeps its driver: a display prepared ahead costs nothing here.
    EGLDisplay display = initialiseDisplay();
    // EGL makes OpenGL ES contexts unless told otherwise, and the binding belongs to the calling
    // thread, so it is made here and not in initialiseDisplay, which may run on another one.
    if (!eglBindAPI(EGL_OPENGL_API))
        throw std::runtime_error("GlContext: the EGL display has no desktop OpenGL");
    // Surfaceless rendering needs no surface type; a context without a configuration works
    // where the display offers none.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        throw std::runtime_error("GlContext: cannot make an OpenGL 3.3 core context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The destructor does not run for a constructor that throws, so the context is released by
        // hand.
        eglDestroyContext(display, context);
        throw std::runtime_error("GlContext: cannot make the context current without a surface");
    }
    display_ = display;
    context_ = context;
}

// A current context is let go first, because EGL puts off destroying a context while it is current
// on a thread.
EglHeadlessWindow::~EglHeadlessWindow() {
    // The display stays initialised: EGL shares it with every other context of the process.
    if (eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

} // namespace refit
