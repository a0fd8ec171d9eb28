#pragma once
// The phase protocol every engine object follows. An object that owns others forwards each phase to its members in
// a fixed order. The four unnamed hooks keep the operations in their historical slots; nothing overrides them.

namespace App {
class CPanel;
}

class IObject {
public:
    virtual ~IObject() = default;
    virtual void Create() {}                 // one-time creation that needs the window (scene layers)
    virtual void Init() {}                   // create owned objects and GPU or audio resources
    virtual void Load() {}                   // look shared resources up by key and bind them
    virtual void Reset() {}                  // restore the start state before a game
    virtual void Start() {}                  // begin a game: threads, network, world
    virtual void Hook6() {}
    virtual void Update() {}                 // once per frame
    virtual void Hook8() {}
    virtual void Prepare() {}                // before Render: post effects rebuild their targets
    virtual void Render() {}                 // the 3-D pass
    virtual void LateTick() {}               // the per-frame tick of world chunks
    virtual void Hook12() {}
    virtual void RenderOverlay() {}          // the 2-D pass after post-processing
    virtual void Hook14() {}
    virtual void OnResize(App::CPanel*) {}  // the window's client area changed
    virtual void Stop() {}                   // end a game and wait for its threads
    virtual void Release() {}                // free GPU and audio objects; also run by the deferred-destruction queue
};

// A part attached to an owner object, driven through the same phases.
class CComponent {
public:
    explicit CComponent(IObject* pOwner = nullptr) : m_owner(pOwner) {}
    virtual ~CComponent() = default;
    virtual void Create() {}
    virtual void Init() {}
    virtual void Load() {}
    virtual void Reset() {}
    virtual void Start() {}
    virtual void Hook6() {}
    virtual void Update() {}
    virtual void Hook8() {}
    virtual void Prepare() {}
    virtual void Render() {}
    virtual void LateTick() {}
    virtual void Hook12() {}
    virtual void RenderOverlay() {}
    virtual void Hook14() {}
    virtual void OnResize(App::CPanel*) {}
    virtual void Stop() {}
    virtual void Release() {}

    IObject* m_owner = nullptr;
};
