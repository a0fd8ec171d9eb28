#pragma once
// The item held at the mouse while the inventory or storage screen is open: a copy of the interface's held record
// and one spinning icon, 70 px square and centred on the pointer. Main thread.

#include "core/object.h"
#include "hud/hud_inv_item.h"
#include "player/player_interface.h"

namespace Actors {

class CHUDContainer;

class CHUDInvLinker : public IObject {
public:
    ~CHUDInvLinker() override = default;

    void Init() override { m_icon.Init(); }
    void Load() override { m_icon.Load(); }
    void Reset() override;
    // Copies the held record; while something was held the icon follows the pointer and spins.
    void Update() override;
    void Render() override { m_icon.Render(); }
    void Release() override { m_icon.Release(); }

    const ContainerClick& Held() const { return m_held; }
    const CHUDInvItem& Icon() const { return m_icon; }

    CHUDContainer* m_itemBar = nullptr;
    CHUDContainer* m_inventory = nullptr;
    CHUDContainer* m_storage = nullptr;
    CHUDContainer* m_crafting = nullptr;
    CPlayerInterface* m_interface = nullptr;

private:
    ContainerClick m_held;
    CHUDInvItem m_icon;
};

}  // namespace Actors
