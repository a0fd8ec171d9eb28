#pragma once
// A scene layer: one of the scene's two modes (the menus, or a world being played), exactly one of which is current.
// Its Update answers 1 to stay; any other value asks the scene to switch, with the code of the next layer written to
// the out parameter and the answer handed to the next layer's OnEnter. The switch happens at the next frame's
// BeginFrame. Main thread only.

#include <cstdint>

#include "core/object.h"

namespace App {

enum class SceneLayerType : int32_t { kMenu = 0, kGame = 1 };

// The codes a layer writes.
enum SceneLayerCode : int32_t {
    kSceneMenu = 1,
    kSceneHost = 2,  // the game layer, hosting the selected world
    kSceneJoin = 4,  // the game layer, joining the selected server
};

// The arguments the menu layer is entered with.
enum MenuEntry : int32_t {
    kMenuFirstStart = 0,
    kMenuBackFromGame = 2,
    kMenuJoinFailed = 3,
    kMenuGameLost = 4,  // a game ended with a failure of kind 2
    kMenuHostFailed = 5,
};

// The last failure of a network endpoint: its kind, then the text key of the notice that explains it. 16 bytes.
struct FailureRecord {
    int32_t m_kind = 0;
    uint32_t m_reserved = 0;
    uint64_t m_noticeKey = 0;
};
static_assert(sizeof(FailureRecord) == 16);

inline constexpr int32_t kStayInLayer = 1;

template <typename LayerType, typename LayerCode>
class CSceneLayer : public IObject {
public:
    using IObject::Update;

    virtual void OnEnter(int32_t argument) = 0;
    virtual int32_t Update(int32_t* pCode) = 0;
    virtual void OnLeave() = 0;
};

using CVoskSceneLayer = CSceneLayer<SceneLayerType, SceneLayerCode>;

// The game layer as the scene drives it: before the layer is entered the scene starts the host or the client
// through it; a start that fails leaves its mode at kModeNone and its failure record filled.
class CGameSceneLayer : public CVoskSceneLayer {
public:
    enum Mode : int32_t { kModeHost = 0, kModeClient = 1, kModeNone = 2 };

    virtual bool StartHost() = 0;
    virtual bool StartClient() = 0;

    int32_t m_mode = kModeNone;
    FailureRecord m_failure;
};

}  // namespace App
