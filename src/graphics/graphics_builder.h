#pragma once
// A builder: a private command list for one job thread, on which jobs (chunk meshing, particle emitters) record
// buffer uploads and wait for them, so a finished mesh reaches the main thread with its buffers on the GPU.
// Used only by the thread that owns it.

#include <cstdint>

#include "core/object.h"

namespace Graphics {

class CGraphicsBuilder : public IObject {
public:
    // A builder of the running backend, built in place in the linear arena (for a job thread of the world's pool).
    static CGraphicsBuilder* Allocate();

    // Open the list for a job's recording.
    virtual void Begin() = 0;
    // Close, submit and wait until the GPU has run the list; answers one above the value it signalled.
    virtual uint64_t SubmitAndWait() = 0;
};

}  // namespace Graphics
