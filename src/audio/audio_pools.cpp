/*
 * Keeps banks of droplets bound to their sounds in advance, so that a sound event only has to pick
 * one and ask it to play. Init does the binding, Update passes the frame on, Reset silences the
 * droplets and Release gives up what they hold. The play calls try the droplet at a counter
 * through PlayAt and step that counter round only on success. Each of these methods holds the
 * pool's mutex for its whole body, and the helpers in the unnamed namespace take no lock
 * themselves but rely on their caller's.
 */
#include "audio/audio_pools.h"

#include "audio/audio_source.h"
#include "audio/sound_keys.h"
#include "blocks/item_block.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"

namespace Audio {

namespace {

// The same step for every droplet of the groups given.
template <typename Fn, typename... Groups>
void ForEachDroplet(Fn&& fn, Groups&... groups)
{
    (
        [&fn](auto& group) {
            // The fold runs this loop once per group, in argument order, so arrays of different
            // droplet types can share one call.
            for (CAudioDroplet& droplet : group) {
                fn(droplet);
            }
        }(groups),
        ...);
}

void StopSource(CAudioDroplet& droplet)
{
    // A droplet that has no source yet is skipped, so Reset may come before it has one.
    if (droplet.m_source != nullptr) {
        droplet.m_source->Stop();
    }
}

void UpdateDropletVolume(CAudioDroplet& droplet)
{
    droplet.UpdateVolume();
}

void ReleaseSource(CAudioDroplet& droplet)
{
    droplet.Release();
}

// Plays the droplet at the counter and moves the counter on when it played.
template <typename Group>
bool PlayNext(Group& group, uint32_t& counter, const Math::Vector4& position)
{
    if (!group[counter].PlayAt(position)) {
        return false;
    }
    // With four droplets the counter runs 0, 1, 2, 3 and back to 0, so the next one used is the
    // one started longest ago.
    counter = (counter + 1) % static_cast<uint32_t>(group.size());
    return true;
}

// Binds each droplet to keys[i % keys.size()].
template <typename Group, typename Keys>
void BindCycling(Group& group, const Keys& keys)
{
    for (size_t i = 0; i < group.size(); ++i) {
        // Four droplets over three keys take keys 0, 1, 2, 0. The key list must not be empty, as
        // its size is the divisor.
        CAudioDroplet::Bind(group[i], keys[i % keys.size()]);
    }
}

void AdvanceCooldown(float& cooldown, float delta)
{
    // The value is the time since the last play, not the time left. It stops growing once it has
    // passed the threshold: 0.49 plus a frame of 0.02 stays at 0.51.
    if (cooldown < CAudioPoolLiquid::kCooldown) {
        cooldown += delta;
    }
}

}  // namespace

// Blocks.

void CAudioPoolBlocks::Init()
{
    std::scoped_lock lock(m_mutex);
    for (uint32_t i = 0; i < m_breaks.size(); ++i) {
        // Droplets of one kind lie side by side: 0 to 3 take key 0, 4 to 7 key 1, up to 20 to 23
        // for key 5. PlayBreak indexes by this layout.
        CAudioDroplet::Bind(m_breaks[i], kSoundBlockBreak[i / kPerKind]);
    }
    for (CAudioItemPickup& pickup : m_pickups) {
        CAudioDroplet::Bind(pickup, kSoundItemPickup);
    }
}

void CAudioPoolBlocks::Update()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(UpdateDropletVolume, m_breaks, m_pickups);
}

void CAudioPoolBlocks::Reset()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(StopSource, m_breaks, m_pickups);
}

void CAudioPoolBlocks::Release()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(ReleaseSource, m_breaks, m_pickups);
}

bool CAudioPoolBlocks::PlayBreak(uint32_t blockId, const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    const Actors::CItemBlock* pType = Actors::FindBlockType(blockId);
    // The range check keeps the index below inside m_breaks.
    if (pType == nullptr || pType->m_breakSound >= kBreakKinds) {
        return false;
    }
    // Kind 2 with the counter at 3 gives 2 * 4 + 3 = 11, the last droplet of that kind.
    CAudioBlockBreak& droplet = m_breaks[pType->m_breakSound * kPerKind + m_breakCounter];
    if (!droplet.PlayAt(position)) {
        return false;
    }
    m_breakCounter = (m_breakCounter + 1) % kPerKind;
    return true;
}

bool CAudioPoolBlocks::PlayPickup(const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    return PlayNext(m_pickups, m_pickupCounter, position);
}

// Deaths.

template <typename Droplet>
void CAudioDeathPool<Droplet>::Init()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet([this](CAudioDroplet& droplet) { CAudioDroplet::Bind(droplet, m_sound); }, m_deaths);
}

template <typename Droplet>
void CAudioDeathPool<Droplet>::Update()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(UpdateDropletVolume, m_deaths);
}

template <typename Droplet>
void CAudioDeathPool<Droplet>::Reset()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(StopSource, m_deaths);
}

template <typename Droplet>
void CAudioDeathPool<Droplet>::Release()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(ReleaseSource, m_deaths);
}

template <typename Droplet>
bool CAudioDeathPool<Droplet>::PlayDeath(const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    return PlayNext(m_deaths, m_counter, position);
}

// The member definitions live in this source file, so each droplet type in use is instantiated
// here; a pool over another type needs its own line to link.
template class CAudioDeathPool<CAudioPlayerDeath>;
template class CAudioDeathPool<CAudioLostDeath>;

CAudioPoolPlayer::CAudioPoolPlayer() : CAudioDeathPool(kSoundDeathExplosion) {}

CAudioPoolLost::CAudioPoolLost() : CAudioDeathPool(kSoundDeathFlame) {}

// Water.

void CAudioPoolLiquid::Init()
{
    std::scoped_lock lock(m_mutex);
    BindCycling(m_flows, kSoundWaterStream);
    BindCycling(m_splashes, kSoundWaterSplash);
    BindCycling(m_enters, kSoundWaterEnter);
}

void CAudioPoolLiquid::Update()
{
    std::scoped_lock lock(m_mutex);
    const float delta = App::CFrameContext::Get().m_frameClock.m_delta;
    // Cooldown time passes only here, so the gates in PlaySplash and PlayEnter open only while the
    // pool is being updated.
    AdvanceCooldown(m_splashCooldown, delta);
    AdvanceCooldown(m_enterCooldown, delta);
    ForEachDroplet(UpdateDropletVolume, m_flows, m_splashes, m_enters);
}

void CAudioPoolLiquid::Reset()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(StopSource, m_flows, m_splashes, m_enters);
}

void CAudioPoolLiquid::Release()
{
    std::scoped_lock lock(m_mutex);
    ForEachDroplet(ReleaseSource, m_flows, m_splashes, m_enters);
}

bool CAudioPoolLiquid::PlayFlow(const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    return PlayNext(m_flows, m_flowCounter, position);
}

bool CAudioPoolLiquid::PlaySplash(const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    // The cooldown is tested first, so an early request never reaches a droplet. The value starts
    // at 0, so even the first splash waits for 0.5 s of updates.
    if (m_splashCooldown < kCooldown || !PlayNext(m_splashes, m_splashCounter, position)) {
        return false;
    }
    m_splashCooldown = 0.0f;
    return true;
}

bool CAudioPoolLiquid::PlayEnter(const Math::Vector4& position)
{
    std::scoped_lock lock(m_mutex);
    // This gate has its own timer, so an enter may sound right after a splash.
    if (m_enterCooldown < kCooldown || !PlayNext(m_enters, m_enterCounter, position)) {
        return false;
    }
    m_enterCooldown = 0.0f;
    return true;
}

}  // namespace Audio
