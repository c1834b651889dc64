#include "platform/render/gl/GlContext.h"

#include "platform/render/gl/detail/Gl.h"
#include "platform/window/WindowFactory.h"

#include <string>

namespace refit {

namespace {
// Never destroyed: GL names held by objects that outlive main are released against a live
// context, and the process's end tears the context down.
GlContext*& instance() {
    static GlContext* context = nullptr;
    return context;
}
} // namespace

GlContext* GlContext::current() {
    return instance();
}

GlContext& GlContext::ensure(const Options& options) {
    GlContext*& context = instance();
    if (!context)
        context = new GlContext(openWindow(options));
    return *context;
}

GlContext::GlContext(std::unique_ptr<Window> window) : window_(std::move(window)) {
    auto text = [](GLenum e) {
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "?");
    };
    description_ = "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

} // namespace refit
