#pragma once
// The base of every 2-D widget. Of the engine phases a widget uses Init (make its renderers, resolve its texts),
// Load as the post-initialisation step after the start-up upload (drop upload buffers), Reset (back to the start
// state when its page is entered), Update (input, once per frame) and Release (free GPU objects and CPU meshes).
// Widgets are updated and drawn on the main thread inside the frame loop and take no locks.

#include "core/object.h"

namespace UI {

class CUIObject : public IObject {
public:
    // The post-initialisation step under its own name; Load runs it.
    virtual void PostInit() {}
    void Load() override { PostInit(); }
};

}  // namespace UI
