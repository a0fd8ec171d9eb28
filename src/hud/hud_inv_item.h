#pragma once
// One item icon of the head-up display: the item's 3-D model rendered through the icons' shared 64 × 64 G-buffer
// and chain of post effects with fixed settings into the icon's own picture, shown as a textured sprite, with the stack count in the
// corner and the item's name as tooltip. Item type objects are shared by every icon that shows the same id, so an
// icon poses the item right before it draws it. An icon renders its model again only when its item, count or spin
// changed; a resting icon keeps showing its last picture.
//
// Main thread.

#include <cstdint>

#include "core/object.h"
#include "graphics/camera_data.h"
#include "player/pawn_parts.h"
#include "ui/sprite.h"
#include "ui/tooltip.h"

namespace Graphics {
class CTexture;
class CVkRenderTexture;
}  // namespace Graphics

namespace UI {
class CUIText;
}

namespace Actors {

class CItem;

class CHUDInvItem : public IObject {
public:
    static constexpr uint32_t kIconSide = 64;
    static constexpr float kRestSpinA = 1.5707964f;  // π/2
    static constexpr float kRestSpinB = 0.7853982f;  // π/4
    static constexpr float kFieldOfView = 0.43633232f;  // 25°

    CHUDInvItem();
    ~CHUDInvItem() override = default;
    CHUDInvItem(const CHUDInvItem&) = delete;
    CHUDInvItem& operator=(const CHUDInvItem&) = delete;

    // A share of the icons' chain, the picture target, the icon sprite, the count batch and the camera.
    void Init() override;
    void Load() override;
    void Reset() override;
    // The spin of an icon that must spin (selected, hovered, held): a by the frame time, b by half of it; the icon
    // is drawn again when it shows an item.
    void Update() override;
    void Render() override;
    void Release() override;

    // Takes what the slot holds this frame; the model is looked up and redrawn only when the item or count changed.
    void SetSlot(const ItemSlot& slot);
    // The slot placement becomes the icon's (white, scale 1); the count goes into the count batch against the icon.
    void Layout();
    // Spin angles back to rest.
    void ResetSpin();
    // Model into the shared G-buffer, then the chain into the picture (Render does it when the icon is dirty).
    void RenderIcon();
    // The finished icon of the last RenderIcon; none while the chain has made no picture beyond its lighting.
    Graphics::CTexture* Picture() const;

    const ItemSlot& Slot() const { return m_slot; }
    const CItem* Item() const { return m_item; }
    const char16_t* CountText() const { return m_countText; }
    float SpinA() const { return m_spinA; }
    float SpinB() const { return m_spinB; }
    bool IsDirty() const { return m_dirty != 0; }
    // The icon's rectangle in pointer space, from its last layout.
    const UI::Rect& Bounds() const { return m_bounds; }

    uint8_t m_dirty = 1;
    uint8_t m_tooltipEnabled = 1;
    float m_cameraDistance = 5.5f;
    UI::SpriteParams m_slotPlacement;
    UI::CUITooltip m_tooltip;

private:
    ItemSlot m_slot;
    char16_t m_countText[3] = {};
    float m_spinA = kRestSpinA;
    float m_spinB = kRestSpinB;
    CCameraData m_camera;
    Graphics::CVkRenderTexture* m_picture = nullptr;
    uint8_t m_hasPicture = 0;
    CItem* m_item = nullptr;
    UI::CUISprite m_sprite;
    UI::SpriteParams m_iconPlacement;
    UI::Rect m_bounds;
    UI::CUIText* m_countBatch = nullptr;
};

}  // namespace Actors
