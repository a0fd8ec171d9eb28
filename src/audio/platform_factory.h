#pragma once
// The process-wide maker of platform-bound audio objects: listeners and sources, and the one audio device they all
// share. The last listener created is the active one; sources attach to it when they are created.
//
// The device is opened when a listener first asks for it and closed once nothing holds it any more; every listener
// and every voice holds it, so a second or third listener gets the same engine instead of opening another.
// Listeners and sources are made on the main thread; the device may be asked for from any thread.

#include <functional>
#include <memory>
#include <mutex>

class IObject;

namespace Audio {
class CAudioDevice;
class CAudioListener;
class CAudioSource;
}  // namespace Audio

class CPlatformFactory {
public:
    using DeviceMaker = std::function<std::shared_ptr<Audio::CAudioDevice>()>;

    static CPlatformFactory& Get();

    // A new listener in the linear arena for the owner, stored in the slot (when given) and made the active one.
    Audio::CAudioListener* CreateAudioListener(Audio::CAudioListener** ppSlot, IObject* pOwner);
    // A new source for the owner in the linear arena (inArena) or on the aligned heap, with its defaults.
    Audio::CAudioSource* CreateAudioSource(IObject* pOwner, bool inArena);

    // The shared device, opened on first use; null when there is no working audio output.
    std::shared_ptr<Audio::CAudioDevice> AcquireAudioDevice();
    // Replaces how the device is opened (tests); an empty maker restores the FAudio device. A device already open
    // stays in use until nothing holds it.
    void SetAudioDeviceMaker(DeviceMaker maker);

    Audio::CAudioListener* m_audioListener = nullptr;

private:
    std::mutex m_deviceLock;
    std::weak_ptr<Audio::CAudioDevice> m_device;
    DeviceMaker m_deviceMaker;
};
