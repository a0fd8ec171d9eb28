#pragma once
// The loading screen: black, with the progress page, between entering the game layer and playing. The game layer
// opens it on entering, runs its frame itself (the switch, then the page) and leaves it when the page reports the
// completed load. Main thread.

#include "menus/ls_progress.h"
#include "menus/menu.h"

namespace App {

class CLoadingScreen final : public CMenu<LoadingLayer> {
public:
    // The progress page over an opaque black quad.
    CLoadingScreen();
    ~CLoadingScreen() override = default;

    // Never an exit of its own: the game layer runs the frame.
    bool Update(int32_t* /*pResult*/) override { return false; }
    Layer* GetLayer(int32_t id) override { return id == kLoadingProgress ? &m_progress : nullptr; }

    CLSProgress m_progress;
};

}  // namespace App
