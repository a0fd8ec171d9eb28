#pragma once
// Shared pieces of the application tests: a small arena, and a platform whose focus a test switches.

#include <cstdint>

#include "platform/platform.h"
#include "core/linear_arena.h"

namespace TestSupport {

// The services are built in the arena; tests take a small one when none exists.
inline void EnsureArena()
{
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create(64u << 20);
    }
}

class CFakePlatform final : public App::CPlatform {
public:
    void Init() override {}
    bool PumpMessages(int32_t& exitCode) override
    {
        exitCode = m_quitCode;
        return !m_quit;
    }
    void Quit(int32_t code) override
    {
        m_quit = true;
        m_quitCode = code;
    }
    void ReleaseCursor() override {}
    bool IsReady() override { return true; }
    App::CPanel* GetPanel(uint32_t index) override { return index == 0 ? m_panel : nullptr; }
    bool HasFocus() override { return m_focus; }

    App::CPanel* m_panel = nullptr;  // panel 0, when a test gives one
    bool m_focus = true;
    bool m_quit = false;
    int32_t m_quitCode = 0;
};

}  // namespace TestSupport
