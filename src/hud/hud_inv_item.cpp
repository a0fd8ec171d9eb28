/*
 * Turns an inventory slot into a drawn icon. SetSlot records the contents and looks up the item,
 * Layout places the sprite and queues the count, Update advances the spin, and Render redraws the
 * model through the shared studio when needed before it draws the sprite. m_dirty ties these steps
 * together: whatever changes the picture sets it, and Render clears it. Init comes before Load,
 * which uses the picture target and the studio share that Init takes.
 */
#include "hud/hud_inv_item.h"

#include <algorithm>
#include <cmath>

#include "blocks/item.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "graphics/material.h"
#include "graphics/mesh_renderer.h"
#include "graphics/vk_render_texture.h"
#include "hud/hud_icon_studio.h"
#include "hud/hud_text.h"
#include "ui/ui_text.h"

namespace Actors {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kNear = 0.3f;
constexpr float kFar = 10.0f;

// The count in the icon's lower right corner.
constexpr UI::TextStyle kCountStyle{UI::kAlignEnd, UI::kAlignEnd, 4.125f, 1.0f, 0.0f, 6.0f, 2.0f};

}  // namespace

CHUDInvItem::CHUDInvItem() = default;

void CHUDInvItem::Init()
{
    CHUDIconStudio::Get().Acquire();
    m_picture = Graphics::CVkRenderTexture::Allocate();
    Graphics::CVkRenderTexture& picture = *m_picture;
    picture.m_fitToWindow = 0;
    picture.m_width = kIconSide;
    picture.m_height = kIconSide;
    picture.m_targetCount = 1;
    picture.m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
    picture.m_depth = 0;
    std::fill(std::begin(picture.m_clearColour), std::end(picture.m_clearColour), 1.0f);
    picture.SetName("icon picture");
    picture.Create();

    m_sprite.m_textured = 1;
    m_sprite.SetMaterial(HashName("ui_sprite_textured_volatile"));
    m_sprite.Init();
    m_countBatch = HudText(kHudTextCounts);

    m_camera.m_type = CCameraData::kPerspective;
    m_camera.m_fov = kFieldOfView;
    m_camera.m_near = kNear;
    m_camera.m_far = kFar;
    // The picture is square, hence an aspect of 1. At the default distance of 5.5 a 25° view spans
    // 2 · 5.5 · tan(12.5°), about 2.44 units at the origin, where the model stands.
    m_camera.SetProjection(1.0f);
    m_camera.m_world = Math::Translation({0.0f, 0.0f, -m_cameraDistance, 1.0f});
    m_camera.UpdateView();
}

void CHUDInvItem::Load()
{
    CHUDIconStudio::Get().Load();
    m_picture->CreateViews();
    m_sprite.PostInit();
    ResetSpin();
    // Forces one render after loading, even for an empty slot.
    m_dirty = 1;
}

void CHUDInvItem::Reset()
{
    // Not dirty and without an item, the icon draws nothing until SetSlot brings a change.
    m_dirty = 0;
    ResetSpin();
    m_slot = ItemSlot{};
    m_countText[0] = 0;
    m_item = nullptr;
}

void CHUDInvItem::ResetSpin()
{
    m_spinA = kRestSpinA;
    m_spinB = kRestSpinB;
}

void CHUDInvItem::SetSlot(const ItemSlot& slot)
{
    // Callers may pass the slot every frame; an unchanged one costs only this comparison.
    if (slot.m_count == m_slot.m_count && slot.m_itemId == m_slot.m_itemId) {
        return;
    }
    if (slot.m_count != m_slot.m_count) {
        const uint8_t count = slot.m_count;
        if (count >= 10) {
            // A count of 64 gives '6' and '4'; the three-element buffer holds two digits and the
            // terminator.
            m_countText[0] = static_cast<char16_t>(u'0' + (count / 10) % 10);
            m_countText[1] = static_cast<char16_t>(u'0' + count % 10);
            m_countText[2] = 0;
        } else if (count >= 1) {
            m_countText[0] = static_cast<char16_t>(u'0' + count);
            m_countText[1] = 0;
        } else {
            // An empty string, which Layout takes as no count to draw.
            m_countText[0] = 0;
        }
    }
    // A count of 0 is treated as a change even when the id stays, so the model is dropped. Going
    // from 5 to 4 of the same item changes only the text and needs no new picture.
    const bool itemChanged = slot.m_itemId != m_slot.m_itemId || slot.m_count == 0;
    m_slot = slot;
    if (!itemChanged) {
        return;
    }
    m_dirty = 1;
    if (slot.m_count != 0 && slot.m_itemId != 0) {
        const CItemList* pList = GetItemList();
        m_item = pList != nullptr ? pList->FindItemType(static_cast<uint32_t>(slot.m_itemId)) : nullptr;
        if (m_item != nullptr) {
            return;
        }
    }
    // Reached by an empty slot, a missing item list and an unknown id alike. m_dirty is already
    // set, so Render replaces the old picture once.
    m_item = nullptr;
    ResetSpin();
}

void CHUDInvItem::Layout()
{
    m_iconPlacement = m_slotPlacement;
    m_iconPlacement.colour = UI::Colour{1.0f, 1.0f, 1.0f, 1.0f};
    m_iconPlacement.scale = 1.0f;
    m_sprite.ApplyParams(m_iconPlacement);
    // Fills m_bounds, against which the count is aligned below, so the sprite has to be laid out
    // first.
    m_sprite.Layout(nullptr, &m_bounds);
    if (m_countBatch != nullptr && m_countText[0] != 0) {
        m_countBatch->ApplyStyle(kCountStyle).AddString(m_countText, &m_bounds);
    }
}

void CHUDInvItem::Update()
{
    if (m_item == nullptr) {
        m_tooltip.m_overrideText = nullptr;
    } else if (m_tooltipEnabled != 0) {
        m_tooltip.m_overrideText = m_item->m_name.m_text;
    }
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    m_spinA += dt;
    m_spinB += 0.5f * dt;
    // Wrapping keeps the angles small, so that adding a short frame time does not lose precision.
    // One subtraction is enough while a step is shorter than a full turn: 6.29 becomes about
    // 0.007.
    if (m_spinA > kTwoPi) {
        m_spinA -= kTwoPi;
    }
    if (m_spinB > kTwoPi) {
        m_spinB -= kTwoPi;
    }
    // An empty slot's picture is the same at every angle (the chain leaves it clear): the selected slot of an empty
    // bar would otherwise run the whole chain every frame for nothing.
    if (m_item != nullptr) {
        m_dirty = 1;
    }
}

void CHUDInvItem::Render()
{
    // A clean icon with an item still goes on, to draw its last picture; only a clean empty one
    // stops here.
    if (m_item == nullptr && m_dirty == 0) {
        return;
    }
    if (m_dirty != 0) {
        RenderIcon();
        m_dirty = 0;
    }
    if (m_sprite.m_material != nullptr) {
        m_sprite.m_material->SetTexture(0, Picture());
    }
    m_sprite.Draw(UI::kSpritePlain, false);
}

Graphics::CTexture* CHUDInvItem::Picture() const
{
    return m_hasPicture != 0 && m_picture != nullptr ? m_picture->Target(0) : nullptr;
}

void CHUDInvItem::RenderIcon()
{
    CHUDIconStudio& studio = CHUDIconStudio::Get();
    studio.BeginModel();
    if (m_item != nullptr) {
        CItem& item = *m_item;
        Transform& transform = item.m_transform;
        // The item object is shared and may still hold another icon's pose, so local and world
        // parts are both set back before the rotation is applied.
        transform.m_worldPosition = {0.0f, 0.0f, 0.0f, 1.0f};
        transform.m_localPosition = transform.m_worldPosition;
        transform.m_worldScale = Math::kVecOne;
        transform.m_localScale = Math::kVecOne;
        transform.m_localMatrix = Math::kMatIdentity;
        transform.m_worldMatrix = Math::kMatIdentity;
        // The tilt swings between -0.5 and 0.5 rad while the turn goes round. At rest, sin(π/2) =
        // 1 gives a tilt of 0.5 rad and the turn is 45°.
        item.SetWorldRotation({0.5f * std::sin(m_spinA), m_spinB, 0.0f, 0.0f});
        item.UpdateWorldMatrix();
        // The item's renderers draw with the frame's camera: the icon's own for this one draw.
        CCameraData*& frameCamera = App::CFrameContext::Get().m_camera;
        CCameraData* pSceneCamera = frameCamera;
        frameCamera = &m_camera;
        if (item.m_displayVariant < item.m_variantCount) {
            if (Graphics::CMeshRenderer* pRenderer = item.Variant(item.m_displayVariant).m_renderer) {
                pRenderer->Draw(false);
            }
        }
        // Without this, everything drawn later in the frame would use the icon's camera.
        frameCamera = pSceneCamera;
    }
    // Runs without an item too, because BeginModel has already opened the G-buffer.
    m_hasPicture = studio.Finish(*m_picture) ? 1 : 0;
}

void CHUDInvItem::Release()
{
    m_sprite.Release();
    // The picture pointer also marks that Init took a studio share, so a second Release does not
    // give back a share twice.
    if (m_picture != nullptr) {
        m_picture->Release();
        m_picture = nullptr;
        CHUDIconStudio::Get().Release();
    }
    m_hasPicture = 0;
}

}  // namespace Actors
