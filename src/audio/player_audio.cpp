/*
 * Passes the pawn's component calls on to the block-breaking sound and keeps m_source in step with
 * its source pointer.
 */
#include "audio/player_audio.h"

namespace Actors {

CPlayerAudio::~CPlayerAudio()
{
    Release();
}

void CPlayerAudio::Init()
{
    m_blockBreak.Init();
    m_source = m_blockBreak.m_source;
}

void CPlayerAudio::Reset()
{
    m_blockBreak.Reset();
}

void CPlayerAudio::Update()
{
    m_blockBreak.Update();
}

void CPlayerAudio::Release()
{
    m_blockBreak.Release();
    m_source = nullptr;
}

}  // namespace Actors
