#include "platform/render/gl/GlContext.h"

#include "platform/render/gl/detail/Gl.h"

#define GLFW_INCLUDE_NONE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace refit {

namespace {
std::unique_ptr<GlContext>& instance() {
    static std::unique_ptr<GlContext> context;
    return context;
}
} // namespace

GlContext* GlContext::current() {
    return instance().get();
}

GlContext& GlContext::ensure(const Options& options) {
    auto& context = instance();
    if (context)
        return *context;
    std::unique_ptr<GlContext> made(new GlContext());
    const char* display = std::getenv("DISPLAY");
    if (options.window && display && *display)
        made->makeWindow(options);
    else
        made->makeHeadless();
    auto text = [](GLenum e) {
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "?");
    };
    made->description_ = "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
    context = std::move(made);
    return *context;
}

void GlContext::makeHeadless() {
    EGLDisplay display =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        throw std::runtime_error("GlContext: no headless EGL display (surfaceless or device)");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        throw std::runtime_error("GlContext: eglInitialize failed");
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
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        throw std::runtime_error("GlContext: cannot make the context current without a surface");
    eglDisplay_ = display;
    eglContext_ = context;
}

void GlContext::makeWindow(const Options& options) {
    if (!glfwInit())
        throw std::runtime_error("GlContext: glfwInit failed");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window_ =
        glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window_)
        throw std::runtime_error("GlContext: cannot open a window with an OpenGL 3.3 context");
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(options.vsync ? 1 : 0);
}

void GlContext::framebufferSize(int& width, int& height) const {
    width = height = 0;
    if (window_)
        glfwGetFramebufferSize(window_, &width, &height);
}

void GlContext::setWindowSize(int width, int height) {
    if (window_)
        glfwSetWindowSize(window_, width, height);
}

bool GlContext::swapAndPoll() {
    if (!window_)
        return true;
    glfwSwapBuffers(window_);
    glfwPollEvents();
    return !glfwWindowShouldClose(window_);
}

} // namespace refit
