/*
 * Spreads a small fixed set of emitters over the source blocks around the camera. Each Update
 * walks one watched chunk, passing its blocks through WalkChunk to Offer, and then lets the pool
 * silence stale elements. Offer sets an element's age back to 0 while AgeElements raises it, so an
 * emitter keeps its block only as long as that block is offered again in time.
 */
#include "audio/audio_block_ambience.h"

#include <mutex>

#include "audio/audio_source.h"
#include "audio/sound_keys.h"
#include "blocks/item_block.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "graphics/camera_data.h"

namespace Audio {

void CBlockAmbientElement::Reset()
{
    m_age.store(0);
    ForgetBlock();
    if (m_source != nullptr) {
        m_source->Stop();
    }
}

void CBlockAmbientElement::ForgetBlock()
{
    // The largest distance makes a free element lose to any nearer offer, so Offer needs no
    // separate test for free elements.
    m_distanceSq = std::numeric_limits<float>::max();
    m_cellIndex = kNoCell;
    m_chunk = Math::VectorInt3{};
}

void CBlockAmbientPool::Init()
{
    for (uint32_t i = 0; i < m_elements.size(); ++i) {
        // The division by kPerKind must agree with Offer, which finds a kind's elements at kind *
        // kPerKind.
        CAudioDroplet::Bind(m_elements[i], kSoundAmbientSource[i / kPerKind]);
    }
}

void CBlockAmbientPool::Reset()
{
    for (CBlockAmbientElement& element : m_elements) {
        element.Reset();
    }
}

void CBlockAmbientPool::Update()
{
    for (CBlockAmbientElement& element : m_elements) {
        if (element.m_source != nullptr && element.m_source->IsPlaying() && element.m_age.load() > kMaxAge) {
            element.ForgetBlock();
            element.m_source->Stop();
        }
        element.UpdateVolume();
    }
}

void CBlockAmbientPool::Release()
{
    for (CBlockAmbientElement& element : m_elements) {
        element.Release();
    }
}

bool CBlockAmbientPool::Offer(const Math::Vector4& centre, const Math::VectorInt3& chunk, uint16_t cellIndex,
                              uint16_t blockId, float distanceSq)
{
    const Actors::CItemBlock* pType = Actors::FindBlockType(blockId);
    // A type that is no source (kind -1) has no emitters: nothing outside the eight may be touched.
    if (pType == nullptr || pType->m_sourceKind < 0 || static_cast<uint32_t>(pType->m_sourceKind) >= kKinds) {
        return false;
    }
    CBlockAmbientElement* pKind = &m_elements[static_cast<uint32_t>(pType->m_sourceKind) * kPerKind];

    // An element that already holds this block is only refreshed, so one block does not take up
    // two emitters. The new distance follows the camera's movement.
    for (uint32_t i = 0; i < kPerKind; ++i) {
        CBlockAmbientElement& element = pKind[i];
        if (element.m_chunk == chunk && element.m_cellIndex == cellIndex) {
            element.m_distanceSq = distanceSq;
            element.m_age.store(0);
            return true;
        }
    }

    // Otherwise the block replaces the farthest element that lies farther away than itself. With
    // held distances of 4, 9, 25 and 16, an offer at 12 takes the element at 25, while an offer at
    // 30 is turned down. An equal distance displaces nothing.
    CBlockAmbientElement* pFarthest = nullptr;
    for (uint32_t i = 0; i < kPerKind; ++i) {
        if (pKind[i].m_distanceSq > distanceSq &&
            (pFarthest == nullptr || pKind[i].m_distanceSq > pFarthest->m_distanceSq)) {
            pFarthest = &pKind[i];
        }
    }
    if (pFarthest == nullptr) {
        return false;
    }
    pFarthest->m_age.store(0);
    pFarthest->m_distanceSq = distanceSq;
    pFarthest->m_chunk = chunk;
    pFarthest->m_cellIndex = cellIndex;
    pFarthest->MoveTo(centre);
    pFarthest->UpdateWorldMatrix();
    // A loop already sounding keeps sounding, now from the new place.
    if (pFarthest->m_source != nullptr) {
        pFarthest->m_source->Play();
    }
    return true;
}

void CBlockAmbientPool::AgeElements()
{
    for (CBlockAmbientElement& element : m_elements) {
        uint32_t age = element.m_age.load();
        // A failed exchange reloads the age, so a reset to 0 made meanwhile by Offer is counted on
        // from 0 and not overwritten with an old value. Counting stops at 17, the first age that
        // Update treats as stale.
        while (age <= kMaxAge && !element.m_age.compare_exchange_weak(age, age + 1)) {
        }
    }
}

void CAudioBlockAmbience::Init()
{
    m_pool.Init();
}

void CAudioBlockAmbience::Reset()
{
    {
        std::scoped_lock lock(m_lock);
        m_index = 0;
        m_watched.fill(nullptr);
    }
    m_pool.Reset();
}

void CAudioBlockAmbience::Update()
{
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    {
        // The lock is held for the whole walk, so SetWatchedChunks waits for it to end; once that
        // call returns, a chunk it replaced is no longer being walked.
        std::scoped_lock lock(m_lock);
        if (const IAmbientChunk* pChunk = m_watched[m_index]; pChunk != nullptr && pCamera != nullptr) {
            WalkChunk(*pChunk, pCamera->m_position);
        }
        // The index moves on even past an empty slot or without a camera. The mask wraps 15 to 0
        // and needs kWatchedChunks to be a power of two.
        m_index = (m_index + 1) & (kWatchedChunks - 1);
    }
    m_pool.Update();
}

void CAudioBlockAmbience::Release()
{
    m_pool.Release();
}

void CAudioBlockAmbience::SetWatchedChunks(const std::array<const IAmbientChunk*, kWatchedChunks>& chunks)
{
    std::scoped_lock lock(m_lock);
    m_watched = chunks;
}

void CAudioBlockAmbience::WalkChunk(const IAmbientChunk& chunk, const Math::Vector4& cameraPosition)
{
    const Math::VectorInt3 key = chunk.ChunkKey();
    const Math::VectorInt3 origin = chunk.ChunkOrigin();
    chunk.ForEachSourceBlock([&](uint32_t entry) {
        const auto cellIndex = static_cast<uint16_t>(entry & 0xFFFF);
        const auto blockId = static_cast<uint16_t>(entry >> 16);
        // The cell index holds x in its top four bits, z in the next four and y in the low byte,
        // counted down from 255. Cell 0x2305 is x 2, z 3 and y 250, so its centre lies at the
        // origin plus (2.5, 250.5, 3.5).
        const Math::Vector4 centre{
            static_cast<float>(origin.x) + static_cast<float>(cellIndex / 4096) + 0.5f,
            static_cast<float>(origin.y) + static_cast<float>(255 - (cellIndex & 255)) + 0.5f,
            static_cast<float>(origin.z) + static_cast<float>((cellIndex >> 8) & 15) + 0.5f, 1.0f};
        const float dx = centre.x - cameraPosition.x;
        const float dy = centre.y - cameraPosition.y;
        const float dz = centre.z - cameraPosition.z;
        m_pool.Offer(centre, key, cellIndex, blockId, dx * dx + dy * dy + dz * dz);
    });
}

}  // namespace Audio
