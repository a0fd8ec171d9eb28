#pragma once
// The running world's state block and the universe file. What a hosted world stores beside its chunks lives here:
// the play time, a snapshot of the world clock, the creature-id counter, the user records and the map of source
// blocks (beacons and terminals). The host reads the universe file when a game starts and writes it when it stops.
// The world, environment, item lists and player registry join this object with their own code; what the file needs
// of them (the clock, the creature counter, the chunk convertor) it reaches through UniverseLinks.
//
// Threads: Start, Stop, Update and the file operations run on the main thread. The universe lock guards the play
// time and is never held while another lock is taken; the user registry and the source-block map have their own.

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>

#include "gameinfo/game_world_list.h"
#include "core/locked_map.h"
#include "core/object.h"
#include "world/chunk_records.h"
#include "world/user_records.h"
#include "world/world_time.h"

namespace Multiverse {

struct WorldBlockIndexKey {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const WorldBlockIndexKey&, const WorldBlockIndexKey&) = default;
};

struct WorldBlockIndexKeyHash {
    size_t operator()(const WorldBlockIndexKey& key) const
    {
        return static_cast<size_t>(HashChunkKey(Math::VectorInt3{key.x, key.y, key.z}));
    }
};

// The 36 bytes of the universe file after its version.
struct UniverseStateRecord {
    PlayTimeStamp m_playTime;
    WorldTime m_clock;
    uint16_t m_converted = 0;  // 1 once the world's chunk files are in the current format
    int32_t m_nextCreatureId = 0;

    friend bool operator==(const UniverseStateRecord&, const UniverseStateRecord&) = default;
};
inline constexpr size_t kUniverseRecordBytes = 16 + kWorldTimeBytes + 2 + 4;

struct UniverseState {
    mutable std::shared_mutex m_lock;  // guards the play time
    UniverseStateRecord m_record;
    std::u16string m_usersFolder;
    CUserRegistry m_users;
    CLockedMap<WorldBlockIndexKey, uint16_t, WorldBlockIndexKeyHash> m_sourceBlocks;
    App::WorldEntry m_world;  // the hosted world's information: its folder and seed text
};

// What the universe file reads and writes of the parts that own it: the world clock (copied under the clock's
// lock), the creature registry's id counter, and the conversion of one older chunk file.
struct UniverseLinks {
    std::function<WorldTime()> m_readClock;
    std::function<void(const WorldTime&)> m_writeClock;
    std::function<int32_t()> m_readCreatureCounter;
    std::function<void(int32_t)> m_writeCreatureCounter;
    std::function<void(const std::u16string&)> m_convertChunkFile;
};

class CUniverse : public IObject {
public:
    static constexpr uint16_t kFileVersion = 3;
    static constexpr size_t kSourceBlockBytes = 14;

    CUniverse() = default;
    // Chunk files stop reading this universe's play time.
    ~CUniverse() override;
    CUniverse(const CUniverse&) = delete;
    CUniverse& operator=(const CUniverse&) = delete;

    // The world seed of a seed text: FNV-1a over its UTF-16 units, each zero-extended.
    static uint64_t SeedFromText(const std::u16string& seedText);

    // On the host: takes the world (without one the process ends with the internal fatal code), seeds the
    // generator from its seed text, makes the users folder and loads the universe file; then the start hook.
    void Start() override;
    // On the host: advances the play time by the frame's delta.
    void Update() override;
    // The stop hook, then on the host the universe file is written.
    void Stop() override;

    void AdvancePlayTime(float delta);
    PlayTimeStamp CopyPlayTime() const;

    void LoadUniverseFile();
    // False (and a log line, the previous file kept) when the file could not be written.
    bool SaveUniverseFile();
    void ConvertChunkFiles();
    bool FindOrCreateUser(const std::u16string& name, const std::function<void(CUserInfo&)>& fn);

    // The world folder + "/universe".
    std::u16string FilePath() const;

    UniverseState m_state;
    std::function<void()> m_startHook;
    std::function<void()> m_stopHook;
    UniverseLinks m_links;
    bool m_isHost = false;
    const App::WorldEntry* m_currentWorld = nullptr;  // the game information's selected world, set by the owner

private:
    bool m_playTimeShared = false;
    void TakeOverOlderRecord(uint16_t version, class App::CByteReader& reader);
};

}  // namespace Multiverse
