#include "app/chunk_dump.h"

#include <cstdio>

#include "blocks/item_id.h"
#include "core/md5.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace App {

std::string ChunkBlockDigest(const Physics::CPhysicsChunk& chunk)
{
    Util::CMd5 md5;
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        const BlockCell value = chunk.ReadCell(cell);
        uint16_t id = value.m_blockId;
        uint8_t data = value.m_data;
        if (id == Actors::Grass) {
            id = Actors::Dirt;
        } else if (id == Actors::Water || id == Actors::TallGrass) {
            id = Actors::Air;
        }
        if (id == Actors::Air) {
            data = 0;
        }
        const uint8_t bytes[3] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), data};
        md5.Update(bytes, sizeof(bytes));
    }
    md5.Final();
    std::string hex;
    for (const uint8_t byte : md5.Digest()) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        hex += digits;
    }
    return hex;
}

bool WriteChunkDump(Multiverse::CWorld& world, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    world.ChunkMap().ForEachChunk([file](Multiverse::CWorldChunk& chunk) {
        // A chunk still waiting for its blocks (generation, or the host's data) has nothing to compare yet, nor has
        // one holding block changes that it runs only once a player is near enough for it to be drawn.
        if (chunk.Stage() < Multiverse::kStageMesh || chunk.m_physics.m_blockUpdates.Count() != 0) {
            return;
        }
        std::fprintf(file, "%d %d %d %s\n", chunk.m_key.x, chunk.m_key.y, chunk.m_key.z,
                     ChunkBlockDigest(chunk.m_physics).c_str());
    });
    return std::fclose(file) == 0;
}

}  // namespace App
