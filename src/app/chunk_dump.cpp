#include "app/chunk_dump.h"

#include <cstdio>

#include "core/md5.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace App {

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
        Util::CMd5 md5;
        for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
            const BlockCell value = chunk.m_physics.ReadCell(cell);
            const uint8_t bytes[3] = {static_cast<uint8_t>(value.m_blockId & 0xFF),
                                      static_cast<uint8_t>(value.m_blockId >> 8), value.m_data};
            md5.Update(bytes, sizeof(bytes));
        }
        md5.Final();
        std::fprintf(file, "%d %d %d ", chunk.m_key.x, chunk.m_key.y, chunk.m_key.z);
        for (const uint8_t byte : md5.Digest()) {
            std::fprintf(file, "%02x", byte);
        }
        std::fprintf(file, "\n");
    });
    return std::fclose(file) == 0;
}

}  // namespace App
