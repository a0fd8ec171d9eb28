#pragma once
// Which panel or menu owns the player's input. The state moves only from playing (0) to one other state and back:
// code that opens a panel does so only while the state is 0, and code that closes it first checks that its own state
// is current. Whoever changes the state calls ApplyState right after, which enables the input actions of that state
// and sets the cursor: captured while playing, free otherwise. Main thread only.

#include <cstdint>

#include "core/object.h"

namespace App {

class CGameState : public IObject {
public:
    enum State : int32_t {
        kPlaying = 0,
        kInventory = 1,
        kStorage = 2,
        kTerminal = 3,
        kChat = 4,
        kPaused = 6,
    };

    // Back to playing, applied.
    void Reset() override;
    // Enables the action groups of the current state in both binding schemes and sets the platform's cursor mode.
    // The interface clicks, menu back, pause and the debug-lines toggle stay live in every state.
    void ApplyState();

    int32_t m_state = kPlaying;
};

}  // namespace App
