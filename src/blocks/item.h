#pragma once
// The type object of one item id: identity, model variants and the per-face vertex lists that meshing and block
// collision copy from. Built and initialised on the main thread before any world thread runs, read without locks
// afterwards.

#include <cstdint>
#include <memory>

#include "blocks/item_records.h"
#include "core/game_object.h"
#include "util/local_text.h"

namespace Actors {

class IItemReceiver;

inline constexpr uint64_t kItemDefaultMaterialKey = 0x0D9ED6309748878Cull;  // HashName("item_default")
inline constexpr uint64_t kCreditsNameKey = 0xB2B6C3D4D4477680ull;

class CItem : public CGameObject {
public:
    explicit CItem(uint32_t variantCount);
    ~CItem() override = default;

    // Builds the CPU meshes and orientation-0 face lists of every variant from the model rings.
    void Init() override;
    // The renderers free their upload copies once the start-up pass has run.
    void Load() override;
    void Release() override;
    // Poses the item's model (turned about the vertical axis, uniformly scaled) and draws its display variant at
    // once with the frame's camera (main thread).
    void DrawPosed(const float position[3], float yaw, float scale);

    // Adds the items to the receiver's containers, its bar visited from `firstBarSlot` on (kAnyBarSlot: the
    // receiver chooses, and answers its choice there); answers the count that did not fit.
    virtual uint8_t GiveTo(IItemReceiver& receiver, uint8_t count, uint8_t& firstBarSlot);
    // Model quads (collision false) or collision faces (true) on a face; data byte, flag and ids unused here.
    virtual uint8_t GetFaceQuadCount(uint8_t face, const uint8_t* pData, bool collision, bool storedByte,
                                     const NeighbourIds& neighbours) const;
    // Record `index` of a face list: an ItemVertex (collision false) or a CollisionVertex (true); null when the
    // list does not hold that record.
    virtual const void* GetFaceQuads(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                     bool storedByte, const NeighbourIds& neighbours) const;
    // CornerRecord `index` of the vertex corner list (collision false) or collision corner list (true).
    virtual const CornerRecord* GetFaceData(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                            bool storedByte, const NeighbourIds& neighbours) const;

    ItemVariant& Variant(uint32_t index) { return m_variants[index]; }
    const ItemVariant& Variant(uint32_t index) const { return m_variants[index]; }
    void AddModelQuad(uint32_t variant, const ModelQuad& quad);
    void AddCollisionQuad(uint32_t variant, const CollisionQuad& quad);

    float m_modelScale = 1.0f;
    float m_tileSize = 1.0f;
    uint8_t m_droppable = 1;
    uint32_t m_id = 0;
    uint64_t m_nameKey = kCreditsNameKey;
    uint32_t m_displayVariant = 0;
    uint32_t m_variantCount;
    std::unique_ptr<ItemVariant[]> m_variants;
    uint64_t m_materialKey = kItemDefaultMaterialKey;
    Util::CLocalText m_name{this};  // the display name, resolved from m_nameKey by Init

protected:
    // Record lookups shared by the item and the block type; null for an unbuilt entry or an index past the list.
    const void* FaceRecord(const ItemVariant& variant, uint32_t entry, uint8_t index, bool collision) const;
    const CornerRecord* CornerRecordAt(const ItemVariant& variant, uint32_t entry, uint8_t index,
                                       bool collision) const;

private:
    void BuildMesh(ItemVariant& variant);
    void BuildCollisionLists(ItemVariant& variant);
    void CreateRenderer(ItemVariant& variant);
};

// Corner k of a quad (0 to 3): position offset signs along R and U, and its corner record.
void QuadCorner(const float centre[3], float firstExtent, float secondExtent, uint8_t face, int corner, float scale,
                float outPosition[3], CornerRecord& outCorner);

}  // namespace Actors
