/*
 * Moves a pawn's signal-loss level each frame and turns it into afflictions, screen and sound
 * effects, a countdown and finally death. Update drives this: it ages the nearest-source search,
 * integrates the level, then hands it to the affliction roll, the local effects and the countdown,
 * which may end in DieLocked. Most state lies in the byte record m_record, read and written
 * through the Network helpers at fixed offsets, so messages and frames share one copy. Methods
 * ending in Locked expect m_lock to be held already. SetOwner decides which branches run, since
 * the host, the local pawn and a client's view of other pawns each do different parts.
 */
#include "player/player_vitals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/frame_context.h"
#include "core/random.h"
#include "network/player_records.h"
#include "network/vosk_client.h"
#include "network/wire_bytes.h"
#include "player/pawn_world.h"
#include "player/vitals_feedback.h"

namespace Actors {

namespace {

// Affects only the damage title, which needs a level strictly above it; the afflictions are rolled
// against the threshold Init gives each vital.
constexpr float kAfflictionLevel = 0.6f;
constexpr float kLevelTolerance = 0.05f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CPlayerVitals::CPlayerVitals() = default;

CPlayerVitals::~CPlayerVitals() = default;

// Whatever is not a client connection counts as host. A null m_network also casts to null, so a
// pawn without a network plays by the host's rules.
bool CPlayerVitals::IsHostLocked() const { return dynamic_cast<Network::CVoskClient*>(m_network) == nullptr; }

// Reads m_world without locking, because the rolls and the motor update call it from inside
// Update, which holds m_lock. Without a world, or with an empty generator in it, the global
// generator answers.
uint64_t CPlayerVitals::Draw() const
{
    return (m_world != nullptr && m_world->m_random) ? m_world->m_random() : Math::RandomU64();
}

// The network pointer is borrowed, not owned: it must stay valid for as long as updates and deaths
// can send through it.
void CPlayerVitals::SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
}

void CPlayerVitals::SetWorld(const PawnWorld* pWorld)
{
    std::unique_lock lock(m_lock);
    m_world = pWorld;
}

void CPlayerVitals::Init()
{
    for (CPlayerVital* pVital : std::initializer_list<CPlayerVital*>{&m_vision, &m_auditory, &m_motor, &m_link}) {
        pVital->SetThreshold(CPlayerVital::kOnsetThreshold);
    }
    // Reset takes m_lock itself, so it must not be called with the lock held.
    Reset();
}

void CPlayerVitals::Reset()
{
    std::unique_lock lock(m_lock);
    m_record[kVitalsAliveAt] = 1;
    Network::PutF32(m_record.data() + kVitalsSignalAt, 1.0f);
    Network::PutF32(m_record.data() + kVitalsLevelAt, 0.0f);
    Network::PutU64(m_record.data() + kVitalsMaskAt, 0);
    Network::PutF32(m_record.data() + kVitalsCountdownAt, kCountdown);
    m_refreshTime = 0.0f;
    m_pingTime = 0.0f;
    m_vision.Reset();
    m_auditory.Reset();
    m_motor.Reset();
    m_link.Reset();
    // The local pawn stops here and keeps its source list; only another player's pawn on the host
    // goes on to the refill.
    if (m_local != 0) {
        IVitalsFeedback& feedback = GetVitalsFeedback();
        feedback.SetNoiseLevel(0.0f, true);
        feedback.ResetDamage();
        return;
    }
    if (!IsHostLocked() || m_world == nullptr || m_world->m_sourceBlocks == nullptr) {
        return;
    }
    // A joined player's pawn on the host learns every source anew; the map is walked without the vitals' lock.
    m_sources.clear();
    m_nearest = -1;
    SourceBlockMap* pMap = m_world->m_sourceBlocks;
    // AddSignalSource locks m_lock for each block, so holding it across the walk would deadlock.
    // The list was emptied first because adding does not look for duplicates.
    lock.unlock();
    pMap->ForEach([&](const Multiverse::WorldBlockIndexKey& key, uint16_t blockId) {
        AddSignalSource(Math::VectorInt3{key.x, key.y, key.z}, blockId);
    });
}

void CPlayerVitals::Release()
{
    // Silences the noise loop and nothing else; the record and the sources stay as they are.
    std::unique_lock lock(m_lock);
    if (m_local != 0) {
        GetVitalsFeedback().SetNoiseLevel(0.0f, true);
    }
}

void CPlayerVitals::ApplyRecord(const std::array<uint8_t, kVitalsRecordSize>& record)
{
    std::unique_lock lock(m_lock);
    // Alive to countdown: the fields before the mask; the mask is the vitals' own.
    std::copy(record.begin(), record.begin() + kVitalsMaskAt, m_record.begin());
    // The vitals take the record's afflictions while the stored mask stays 0, so the next host
    // roll starts from an old mask of 0 and reports whatever differs from that.
    Network::PutU64(m_record.data() + kVitalsMaskAt, 0);
    const uint64_t mask = Network::GetU64(record.data() + kVitalsMaskAt);
    m_vision.SetFromMask(mask);
    m_auditory.SetFromMask(mask);
    m_motor.SetFromMask(mask);
    m_link.SetFromMask(mask);
}

void CPlayerVitals::SetRespawnPoint(bool has, const Math::Vector3& cell)
{
    std::unique_lock lock(m_lock);
    m_respawnChanged = has ? 1 : 0;
    // The casts cut toward zero, which leaves whole-number cells unchanged. Without a respawn
    // point the cell goes back to its default.
    m_respawnCell = has ? Math::VectorInt3{static_cast<int32_t>(cell.x), static_cast<int32_t>(cell.y),
                                           static_cast<int32_t>(cell.z)}
                        : Math::VectorInt3{};
}

// This and the two link calls below go straight to the vital without m_lock; each vital has a lock
// of its own.
MotorSpeeds CPlayerVitals::Speeds() const { return m_motor.Speeds(); }

LinkInput CPlayerVitals::PassLink(const LinkInput& input) { return m_link.Pass(input); }

float CPlayerVitals::LinkFactor() const { return m_link.Factor(); }

float CPlayerVitals::Level() const
{
    std::shared_lock lock(m_lock);
    return Network::GetF32(m_record.data() + kVitalsLevelAt);
}

float CPlayerVitals::Proximity() const
{
    std::shared_lock lock(m_lock);
    return m_proximity;
}

// Returns a copy, so the caller can walk it after the lock is gone. An index from NearestIndex is
// read under a separate lock and may no longer fit a copy taken earlier or later.
std::vector<CPlayerVitals::Source> CPlayerVitals::Sources() const
{
    std::shared_lock lock(m_lock);
    return m_sources;
}

int64_t CPlayerVitals::NearestIndex() const
{
    std::shared_lock lock(m_lock);
    return m_nearest;
}

// Sources

void CPlayerVitals::AddSourceLocked(const Math::VectorInt3& block)
{
    // The half added to each coordinate moves from the block's corner to its centre: block 10
    // becomes 10.5.
    Source source{static_cast<float>(block.x) + 0.5f, static_cast<float>(block.y) + 0.5f,
                  static_cast<float>(block.z) + 0.5f, 0.0f};
    const float dx = source.m_x - m_position.x;
    const float dy = source.m_y - m_position.y;
    const float dz = source.m_z - m_position.z;
    source.m_distanceSquared = dx * dx + dy * dy + dz * dz;
    m_sources.push_back(source);
    // The tests run in this order so that a negative m_nearest is never used as an index. The
    // other distances date from the last search, so the choice can be slightly stale until the
    // next one.
    if (m_sources.size() == 1 || m_nearest < 0 ||
        source.m_distanceSquared < m_sources[static_cast<size_t>(m_nearest)].m_distanceSquared) {
        m_nearest = static_cast<int64_t>(m_sources.size() - 1);
    }
}

void CPlayerVitals::AddSignalSource(const Math::VectorInt3& block, uint16_t /*blockId*/)
{
    std::unique_lock lock(m_lock);
    AddSourceLocked(block);
}

void CPlayerVitals::RemoveSignalSource(const Math::VectorInt3& block)
{
    std::unique_lock lock(m_lock);
    const float x = static_cast<float>(block.x) + 0.5f;
    const float y = static_cast<float>(block.y) + 0.5f;
    const float z = static_cast<float>(block.z) + 0.5f;
    // Exact float comparison works because both sides were computed from the block in the same
    // way. One entry is removed per call, so a block added twice needs two removals.
    const auto found = std::find_if(m_sources.begin(), m_sources.end(), [&](const Source& source) {
        return source.m_x == x && source.m_y == y && source.m_z == z;
    });
    if (found == m_sources.end()) {
        return;
    }
    const auto index = static_cast<int64_t>(found - m_sources.begin());
    m_sources.erase(found);
    // Losing the nearest source needs a full search. Losing an earlier one only shifts the index:
    // with nearest 3 and entry 1 erased, the same source is now at 2.
    if (index == m_nearest) {
        FindNearestLocked();
    } else if (index < m_nearest) {
        --m_nearest;
    }
}

// Measures every source again from the stored position, which also renews the distances
// AddSourceLocked compares with. On a tie the earlier entry stays; an empty list leaves -1.
void CPlayerVitals::FindNearestLocked()
{
    m_nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        Source& source = m_sources[i];
        const float dx = source.m_x - m_position.x;
        const float dy = source.m_y - m_position.y;
        const float dz = source.m_z - m_position.z;
        source.m_distanceSquared = dx * dx + dy * dy + dz * dz;
        if (m_nearest < 0 || source.m_distanceSquared < best) {
            m_nearest = static_cast<int64_t>(i);
            best = source.m_distanceSquared;
        }
    }
}

void CPlayerVitals::FindNearestSource()
{
    std::unique_lock lock(m_lock);
    FindNearestLocked();
}

// Messages from the host

void CPlayerVitals::SetAfflictionMask(uint64_t mask)
{
    std::unique_lock lock(m_lock);
    Network::PutU64(m_record.data() + kVitalsMaskAt, mask);
    m_vision.SetFromMask(mask);
    m_auditory.SetFromMask(mask);
    m_motor.SetFromMask(mask);
    m_link.SetFromMask(mask);
}

void CPlayerVitals::CorrectLevel(float level)
{
    std::unique_lock lock(m_lock);
    // A NaN would pass through the clamp and then stay in every later sum, so it is dropped here.
    if (!std::isfinite(level)) {
        return;
    }
    // Small differences are left to the client's own integration to avoid visible jumps: at 0.50 a
    // host level of 0.53 is ignored, while 0.60 is taken over.
    if (std::fabs(Network::GetF32(m_record.data() + kVitalsLevelAt) - level) > kLevelTolerance) {
        Network::PutF32(m_record.data() + kVitalsLevelAt, Clamp01(level));
    }
}

// The frame

void CPlayerVitals::RollAfflictionsLocked(float level, float dt)
{
    const RandomDraw random = [this]() { return Draw(); };
    // All onsets are rolled before any recovery, and the vitals share one generator, so this order
    // decides which vital gets which number.
    CPlayerVital* order[4] = {&m_link, &m_motor, &m_auditory, &m_vision};
    uint64_t onset = 0;
    for (CPlayerVital* pVital : order) {
        onset |= pVital->RollOnset(level, dt, random);
    }
    uint64_t recovered = 0;
    for (CPlayerVital* pVital : order) {
        recovered |= pVital->RollRecovery(level, dt, random);
    }
    const uint64_t old = Network::GetU64(m_record.data() + kVitalsMaskAt);
    // Recovery wins when a bit is in both sets. With old 01, onset 10 and recovered 01 the new
    // mask is 10.
    const uint64_t mask = (old | onset) & ~recovered;
    Network::PutU64(m_record.data() + kVitalsMaskAt, mask);
    // The display is told on every update because its title follows the level, while clients hear
    // of another player's pawn only when the mask changes.
    if (m_local != 0) {
        GetVitalsFeedback().ShowDamage(level > kAfflictionLevel, mask);
    } else if (mask != old && m_network != nullptr) {
        PlayerVitalsDamagePacket damage;
        damage.m_playerId = m_playerId;
        damage.m_afflictions = mask;
        m_network->Send(Network::kMsgVitalsDamage, &damage, Network::kSendAll, -1);
    }
}

void CPlayerVitals::ApplyEffectsLocked(float level, float signal, float dt)
{
    IVitalsFeedback& feedback = GetVitalsFeedback();
    float grain[3];
    m_vision.Grain(level, signal, grain);
    // Kept for the time after death, when Update shows full grain but no longer asks the vision
    // for values.
    m_grainSecond = grain[1];
    feedback.SetGrain(grain[0], grain[1], grain[2]);
    bool reverb = false;
    if (m_auditory.TakeReverbChange(reverb)) {
        feedback.SetReverb(reverb);
    }
    m_motor.Update(dt, [this]() { return Draw(); });
    m_link.Update();
}

void CPlayerVitals::UpdateCountdownLocked(float level, float dt)
{
    float countdown = Network::GetF32(m_record.data() + kVitalsCountdownAt);
    // The exact comparison is sound because Clamp01 returns precisely 1 at the top. Below it the
    // countdown refills at the speed it ran down: after 5 seconds at level 1 it stands at 10 and
    // needs 5 seconds to reach 15 again.
    if (level != 1.0f) {
        m_record[kVitalsSignalLostAt] = 0;
        if (countdown < kCountdown) {
            countdown = std::min(kCountdown, countdown + dt);
        }
    } else {
        m_record[kVitalsSignalLostAt] = 1;
        // Only the local pawn's countdown runs down. Once it is 0 this test fails, so the death is
        // not triggered again on the next frame.
        if (m_local != 0 && countdown > 0.0f) {
            countdown -= dt;
            if (countdown <= 0.0f) {
                countdown = 0.0f;
                Network::PutF32(m_record.data() + kVitalsCountdownAt, countdown);
                // A client only asks the host for the death and stays alive here until told; the
                // host carries it out at once.
                if (auto* pClient = dynamic_cast<Network::CVoskClient*>(m_network)) {
                    pClient->Send(Network::kMsgVitalsKill, nullptr, Network::kSendAll, -1);
                } else {
                    DieLocked(m_position);
                }
                return;
            }
        }
    }
    Network::PutF32(m_record.data() + kVitalsCountdownAt, countdown);
}

void CPlayerVitals::Update(const Math::Vector4& position)
{
    std::unique_lock lock(m_lock);
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    const bool host = IsHostLocked();
    const bool local = m_local != 0;
    if (m_record[kVitalsAliveAt] != 0) {
        float level = Network::GetF32(m_record.data() + kVitalsLevelAt);
        // On a client, another player's pawn skips this block: its level moves only through
        // corrections, records and Reset.
        if (host || local) {
            m_position = position;
            m_refreshTime += dt;
            if (m_refreshTime >= kRefreshPeriod) {
                // Subtracting the period instead of zeroing keeps the remainder, so 1.01 seconds
                // leave 0.01 and the rhythm does not drift.
                m_refreshTime -= kRefreshPeriod;
                FindNearestLocked();
            }
            m_proximity = 0.0f;
            if (m_nearest >= 0 && static_cast<size_t>(m_nearest) < m_sources.size()) {
                const Source& source = m_sources[static_cast<size_t>(m_nearest)];
                const float dx = source.m_x - position.x;
                const float dy = source.m_y - position.y;
                const float dz = source.m_z - position.z;
                // Proximity is 1 at the source and 0 from 384 blocks on, falling slowly at first:
                // at 192 blocks r is 0.5 and proximity 0.75. The distance is taken afresh each
                // frame, though the choice of source may be a second old.
                const float r = Clamp01(std::sqrt(dx * dx + dy * dy + dz * dz) / kSourceReach);
                m_proximity = 1.0f - r * r;
            }
            const float d = m_proximity;
            const float influence = Network::GetF32(m_record.data() + kVitalsInfluenceAt);
            if (influence > 0.0f) {
                level = Clamp01(level + (0.075f - 0.0375f * d) * dt * influence);
            }
            const float signal = Network::GetF32(m_record.data() + kVitalsSignalAt);
            if (signal <= 0.0f) {
                // Far from any source the level takes 90 seconds from 0 to 1; right beside one the
                // rate drops to about 0.00083 per second, or 20 minutes. With full signal the
                // other branch empties it in 10 seconds.
                level = Clamp01(level + (1.0f / 90.0f - 0.010277777f * d) * dt);
            } else {
                level = Clamp01(level - 0.1f * signal * dt);
            }
            Network::PutF32(m_record.data() + kVitalsLevelAt, level);
            if (host) {
                RollAfflictionsLocked(level, dt);
            } else if (local) {
                GetVitalsFeedback().ShowDamage(level > kAfflictionLevel,
                                               Network::GetU64(m_record.data() + kVitalsMaskAt));
            }
        }
        if (local) {
            ApplyEffectsLocked(level, Network::GetF32(m_record.data() + kVitalsSignalAt), dt);
        }
        UpdateCountdownLocked(level, dt);
    }
    if (local) {
        const float level = Network::GetF32(m_record.data() + kVitalsLevelAt);
        // Read again because the countdown above may have killed the pawn in this very frame, and
        // the death look should then start at once.
        if (m_record[kVitalsAliveAt] != 0) {
            GetVitalsFeedback().SetNoiseLevel(level, true);
        } else {
            GetVitalsFeedback().SetGrain(1.0f, m_grainSecond, 1.0f);
            GetVitalsFeedback().SetNoiseLevel(level, false);
        }
    }
    if (host) {
        m_pingTime += dt;
        if (m_pingTime >= kPingPeriod) {
            m_pingTime -= kPingPeriod;
            if (m_network != nullptr) {
                PlayerVitalsPingPacket ping;
                ping.m_playerId = static_cast<uint32_t>(m_playerId);
                // The packet's m_signal carries the level, not the record's signal value. Pings go
                // out for dead pawns too.
                ping.m_signal = Network::GetF32(m_record.data() + kVitalsLevelAt);
                m_network->Send(Network::kMsgVitalsPing, &ping, Network::kSendAll, -1);
            }
        }
    }
}

// Death

void CPlayerVitals::DieLocked(const Math::Vector4& position)
{
    if (m_local == 0) {
        GetVitalsFeedback().PlayDeath(position);
    }
    // Clears the link's input before the pawn is marked dead; a client's part ends after that
    // mark, and the drops and the message are the host's.
    m_link.ClearInput();
    m_record[kVitalsAliveAt] = 0;
    if (!IsHostLocked()) {
        return;
    }
    std::vector<Multiverse::ItemDropRecord> drops;
    // Without a drop callback the cell is zero and the list empty, yet the kill message is still
    // sent with a count of 0.
    const Math::VectorInt3 cell = m_dropInventory ? m_dropInventory(position, drops) : Math::VectorInt3{};
    std::vector<uint8_t> bytes;
    bytes.reserve(drops.size() * kDropRecordSize);
    for (const Multiverse::ItemDropRecord& drop : drops) {
        bytes.insert(bytes.end(), drop.begin(), drop.end());
    }
    // The record names the chunk column the drops lie in.
    PlayerVitalsKillPacket kill;
    kill.m_playerId = m_playerId;
    // The shift rounds down for negative cells as well: -1 gives column -1, where a division by 16
    // would give 0.
    kill.m_chunk = Math::VectorInt3{cell.x >> 4, 0, cell.z >> 4};
    kill.m_dropCount = static_cast<uint32_t>(drops.size());
    kill.m_drops = bytes;
    if (m_network != nullptr) {
        m_network->Send(Network::kMsgVitalsKill, &kill, Network::kSendAll, -1);
    }
}

}  // namespace Actors
