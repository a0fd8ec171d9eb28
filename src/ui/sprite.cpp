/*
 * Builds one quad mesh and draws it either as a single sprite, whose placement goes into the
 * material's constants, or as a run of appended instances. Init fixes the buffer layout from the
 * textured and instanced flags, so those and the capacity have to be set first; PostInit then
 * loads the renderer. A single sprite goes through ApplyParams, Layout and Draw, an instanced one
 * through AddInstance and Draw. The mesh's instance count and the renderer's first instance carry
 * the state between draws.
 */
#include "ui/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/mat_ui_sprite.h"
#include "graphics/mesh_renderer.h"
#include "resources/resource_pack.h"
#include "ui/ui_input.h"

namespace UI {

namespace {

constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

Graphics::CMaterial* FindMaterial(uint64_t key)
{
    return Resources::CResourcePack::Get().FindMaterial(key);
}

CUISprite::CUISprite()
{
    m_mesh.m_owner = this;
}

void CUISprite::Init()
{
    // Two position floats take 8 bytes and a textured vertex adds two texture floats; the arrays
    // copied in below have to match this.
    const uint32_t vertexStride = m_textured != 0 ? 16 : 8;
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexCount = 4;
    m_mesh.m_vertexStride = vertexStride;
    m_mesh.m_instanceStride = InstanceStride();
    m_mesh.m_instanceCapacity = m_instanced != 0 ? m_instanceCapacity : 0;
    m_mesh.m_instanceCount = 0;
    m_mesh.m_indexCount = 6;
    m_mesh.m_indexSize = 2;
    m_mesh.Init();
    const float x0 = m_quad[0];
    const float y0 = m_quad[1];
    const float x1 = m_quad[2];
    const float y1 = m_quad[3];
    // Texture v runs against y: the lower edge y0 gets v 1 and the upper edge y1 gets v 0.
    const float textured[16] = {x0, y0, 0.0f, 1.0f, x1, y0, 1.0f, 1.0f, x1, y1, 1.0f, 0.0f, x0, y1, 0.0f, 0.0f};
    const float plain[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    if (m_textured != 0) {
        std::memcpy(m_mesh.m_vertices, textured, sizeof(textured));
    } else {
        std::memcpy(m_mesh.m_vertices, plain, sizeof(plain));
    }
    std::memcpy(m_mesh.m_indices, kQuadIndices, sizeof(kQuadIndices));

    m_renderer = Graphics::CMeshRenderer::Allocate(this, true);
    m_renderer->m_singleInstanceBuffer = m_singleInstanceBuffer;
    m_renderer->m_dynamicInstances = m_dynamicInstances;
    m_renderer->m_material = m_material;
    m_renderer->m_meshData = &m_mesh;
    m_renderer->Init();
}

void CUISprite::PostInit()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CUISprite::Release()
{
    if (m_renderer != nullptr) {
        // The renderer holds a pointer to the mesh, so it is released before it. Clearing the
        // pointer makes a second Release skip this step.
        m_renderer->Release();
        m_renderer = nullptr;
    }
    m_mesh.Release();
    m_mesh.m_instanceCount = 0;
}

Point2 CUISprite::Layout(const Rect* pRect, Rect* pBounds)
{
    const Rect viewport = CurrentViewport();
    const Rect r = pRect != nullptr ? *pRect : viewport;
    const float vw = viewport.w;
    const float vh = viewport.h;
    const float s = m_scale;
    const float xL = m_width * m_quad[0] * s * 10.0f;
    const float xR = m_width * m_quad[2] * s * 10.0f;
    const float yB = m_height * m_quad[1] * s * 10.0f;
    const float yT = m_height * m_quad[3] * s * 10.0f;

    float ax = 0.0f;
    switch (m_hAlign) {
    // Drawing space has its origin at the viewport centre, so each case turns a rectangle edge or
    // centre into a distance from there. In a viewport 800 wide, with r.x 100, width 4 and scale 1
    // (xL is -20) and no offset, ax is -300 + 20 = -280; the left edge lands at -300, which is
    // pointer x 100. Start and end offsets both move the sprite inwards.
    case kAlignStart: ax = -(vw / 2.0f - r.x) - xL + m_offsetX; break;
    case kAlignCentre: ax = -((vw - r.w) / 2.0f - r.x) + m_offsetX; break;
    case kAlignEnd: ax = vw / 2.0f - (vw - r.w - r.x) - xR - m_offsetX; break;
    default: break;
    }
    float ay = 0.0f;
    switch (m_vAlign) {
    // Y points up here while r.y grows downwards, hence the flipped signs; a positive offset moves
    // a start-aligned or centred sprite down and an end-aligned one up.
    case kAlignStart: ay = vh / 2.0f - r.y - yT - m_offsetY; break;
    case kAlignCentre: ay = (vh - r.h) / 2.0f - r.y - m_offsetY; break;
    case kAlignEnd: ay = -(vh / 2.0f - (vh - r.h - r.y)) - yB + m_offsetY; break;
    default: break;
    }
    // Converts back to pointer space. Doubling xR and yT, and using yB for the top edge, relies on
    // a quad symmetric about its origin; rotation and position do not enter these bounds.
    if (pBounds != nullptr) {
        *pBounds = {vw / 2.0f + ax + xL, vh / 2.0f - ay + yB, 2.0f * xR, 2.0f * yT};
    }
    const float cosine = std::cos(m_rotation);
    const float sine = std::sin(m_rotation);
    m_transform.a = s * m_width * cosine;
    m_transform.b = -s * m_width * sine;
    m_transform.c = s * m_height * sine;
    m_transform.d = s * m_height * cosine;
    m_transform.tx = m_positionX * cosine - m_positionY * sine + ax;
    m_transform.ty = m_positionX * sine + m_positionY * cosine + ay;
    return {m_transform.tx, m_transform.ty};
}

void CUISprite::WriteConstants(Graphics::CMaterial& material) const
{
    auto* pSprite = dynamic_cast<Graphics::CMatUISprite*>(&material);
    if (pSprite == nullptr) {
        return;
    }
    // The transform at the start of the sprite constants, the colour 32 bytes in.
    float* pConstants = pSprite->m_spriteConstants;
    const float placement[6] = {m_transform.a, m_transform.b, m_transform.c, m_transform.d, m_transform.tx,
                                m_transform.ty};
    std::memcpy(pConstants, placement, sizeof(placement));
    const float colour[4] = {m_colour.r, m_colour.g, m_colour.b, m_colour.a};
    std::memcpy(pConstants + 8, colour, sizeof(colour));
    if (m_textured != 0 && pSprite->m_textureAdjust != nullptr) {
        const float uv[4] = {m_uvRect.u, m_uvRect.v, m_uvRect.uWidth, m_uvRect.vHeight};
        std::memcpy(pSprite->m_textureAdjust, uv, sizeof(uv));
    }
}

Graphics::CMaterial* CUISprite::MaterialOf(uint32_t variant) const
{
    switch (variant) {
    case kSpritePlain: return m_material;
    case kSpriteReadStencil: return m_readStencilMaterial;
    case kSpriteWriteStencil: return m_writeStencilMaterial;
    default: return m_renderer != nullptr ? m_renderer->m_material : nullptr;
    }
}

void CUISprite::Draw(uint32_t variant, bool advance)
{
    Graphics::CMaterial* pMaterial = MaterialOf(variant);
    // Without the variant's material there is nothing to draw with (nor to take a single quad's placement).
    if (m_renderer != nullptr && pMaterial != nullptr) {
        m_renderer->m_material = pMaterial;
        if (m_instanced == 0) {
            WriteConstants(*pMaterial);
            m_renderer->Draw(advance);
        } else {
            // A draw without advance leaves the next draw's start at the instances drawn so far; the next draw
            // takes exactly the instances appended since, never records past them.
            const uint32_t total = m_mesh.m_instanceCount;
            // With 3 instances drawn without advance and 2 appended since, total is 5, first is 3
            // and the renderer gets a count of 2. The min keeps the unsigned subtraction below
            // from wrapping.
            const uint32_t first = std::min(m_renderer->m_firstInstance, total);
            m_mesh.m_instanceCount = total - first;
            m_renderer->m_firstInstance = first;
            m_renderer->Draw(advance);
            m_mesh.m_instanceCount = total;
            if (!advance) {
                m_renderer->m_firstInstance = total;
            }
        }
    }
    // Emptying does not depend on a material or a renderer; otherwise undrawn instances would pile
    // up until AddInstance refused more.
    if (m_instanced != 0 && advance) {
        m_mesh.m_instanceCount = 0;
        if (m_renderer != nullptr) {
            m_renderer->m_firstInstance = 0;
        }
    }
}

bool CUISprite::AddInstance(const Transform2D& transform, const Colour& colour, const UVRect& uv)
{
    if (m_instanced == 0 || m_mesh.m_instanceCount >= m_mesh.m_instanceCapacity) {
        return false;
    }
    uint8_t* record = nullptr;
    if (m_renderer != nullptr) {
        record = m_renderer->AddInstance();
    } else if (m_mesh.m_instances != nullptr) {
        record = m_mesh.m_instances + size_t{m_mesh.m_instanceCount} * InstanceStride();
        ++m_mesh.m_instanceCount;
    }
    if (record == nullptr) {
        return false;
    }
    const SpriteInstance instance{transform, colour, uv};
    // The stride decides how much is copied: 56 bytes when textured, else 40, which is the 24-byte
    // transform and the 16-byte colour without the texture rectangle.
    std::memcpy(record, &instance, InstanceStride());
    return true;
}

// Layout has to run afterwards for a new alignment, size or rotation to reach m_transform; a
// single sprite's colour and texture rectangle are read at Draw.
void CUISprite::ApplyParams(const SpriteParams& params)
{
    m_hAlign = params.hAlign;
    m_vAlign = params.vAlign;
    m_rotation = params.rotation;
    m_offsetX = params.offsetX;
    m_offsetY = params.offsetY;
    m_positionX = params.positionX;
    m_positionY = params.positionY;
    m_width = params.width;
    m_height = params.height;
    m_scale = params.scale;
    m_uvRect = params.uv;
    m_colour = params.colour;
}

bool CUISprite::ReadInstance(uint32_t index, SpriteInstance& instance) const
{
    if (index >= m_mesh.m_instanceCount) {
        return false;
    }
    const uint8_t* record = m_renderer != nullptr ? m_renderer->InstanceAt(index) : nullptr;
    if (record == nullptr && m_mesh.m_instances != nullptr) {
        record = m_mesh.m_instances + size_t{index} * InstanceStride();
    }
    if (record == nullptr) {
        return false;
    }
    // The defaults go in first because an untextured record ends before uv. A failed read has
    // returned above and leaves the caller's instance unchanged.
    instance = SpriteInstance{};
    std::memcpy(&instance, record, InstanceStride());
    return true;
}

// Draw hands the slot to the renderer each time, so a material set after Init is used from the
// next plain draw; while the slot is null, that variant draws nothing.
void CUISprite::SetMaterial(uint64_t key)
{
    m_material = FindMaterial(key);
}

void CUISprite::SetReadStencilMaterial(uint64_t key)
{
    m_readStencilMaterial = FindMaterial(key);
}

void CUISprite::SetWriteStencilMaterial(uint64_t key)
{
    m_writeStencilMaterial = FindMaterial(key);
}

}  // namespace UI
