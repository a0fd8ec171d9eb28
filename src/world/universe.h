#pragma once
// The running world: the one object through which the game layer initialises, starts, updates, draws, stops and
// releases everything that lives in a played world. It owns the item and crafting lists, the environment and the
// world, and drives the player registry the game hands it. Its state block keeps what a hosted world stores beside
// its chunks: the play time, a snapshot of the world clock, the creature-id counter, the user records and the map of
// source blocks (beacons and terminals), read from the universe file when a hosted game starts and written when it
// stops. What the file needs of the creature registry and the chunk convertor it reaches through UniverseLinks.
//
// Threads: the phases and the file operations run on the main thread. The universe lock guards the play time and is
// never held while another lock is taken; the user registry and the source-block map have their own.

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>

#include "blocks/crafting_list.h"
#include "blocks/item_list.h"
#include "gameinfo/game_world_list.h"
#include "core/locked_map.h"
#include "core/object.h"
#include "world/chunk_records.h"
#include "world/environment.h"
#include "world/user_records.h"
#include "world/world.h"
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
// lock), the creature registry's id counter, and the conversion of one older chunk file (the chunk convertor's
// unless a test puts its own in).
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

    CUniverse();
    // Chunk files stop reading this universe's play time.
    ~CUniverse() override;
    CUniverse(const CUniverse&) = delete;
    CUniverse& operator=(const CUniverse&) = delete;

    // The world seed of a seed text: FNV-1a over its UTF-16 units, each zero-extended.
    static uint64_t SeedFromText(const std::u16string& seedText);

    // The items and blueprints with their trees, the world, the player registry and the environment.
    void Init() override;
    void Load() override;
    // The clock and the fade, the player registry and the environment back to their start; not the play time.
    void Reset() override;
    // The endpoint reaches the world; on the host the world is taken (without one the process ends with the
    // internal fatal code), the generator seeded from its seed text, the users folder made and the universe file
    // loaded; then the player registry and the environment start, and the start hook runs.
    void Start() override;
    // On the host the play time advances; then the world, the player registry and the environment.
    void Update() override;
    void Render() override;
    void RenderOverlay() override;
    void OnResize(App::CPanel* pPanel) override;
    // The stop hook, the environment and the player registry, the world; on the host the universe file is written.
    // What a hosted world kept (play time, source blocks, converted flag) goes with it, so the next one starts clean.
    void Stop() override;
    void Release() override;

    void AdvancePlayTime(float delta);
    PlayTimeStamp CopyPlayTime() const;

    void LoadUniverseFile();
    // False (and a log line, the previous file kept) when the file could not be written.
    bool SaveUniverseFile();
    void ConvertChunkFiles();
    bool FindOrCreateUser(const std::u16string& name, const std::function<void(CUserInfo&)>& fn);
    void ForgetUser(const std::u16string& name) { m_state.m_users.Forget(name); }

    // The world folder + "/universe".
    std::u16string FilePath() const;

    UniverseState m_state;
    std::function<void()> m_startHook;
    std::function<void()> m_stopHook;
    Actors::CItemList m_items;
    Actors::CCraftingList m_crafting{m_items};
    CEnvironment m_environment;
    CWorld m_world;
    // The player registry, driven through its phases; set by the game layer that owns it.
    IObject* m_players = nullptr;
    // Set by the owner before Start.
    Network::CVoskNetwork* m_endpoint = nullptr;
    UniverseLinks m_links;
    bool m_isHost = false;
    const App::WorldEntry* m_currentWorld = nullptr;  // the game information's selected world, set by the owner

private:
    bool m_playTimeShared = false;
    void TakeOverOlderRecord(uint16_t version, class App::CByteReader& reader);
    // The range and view distance the world streams with, and the settings' view-distance hook.
    void StartViewDistance();
    void ForgetHostedWorld();
};

}  // namespace Multiverse
