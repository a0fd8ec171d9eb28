/*
 * Answers the effects' questions from a borrowed settings pointer and an installed function,
 * falling back to defaults or false while either is unset.
 */
#include "graphics/post_inputs.h"

namespace Graphics {

namespace {

const App::VideoSettings kDefaultVideo{};
const App::VideoSettings* s_pendingVideo = nullptr;

EnvironmentReader& Reader()
{
    static EnvironmentReader s_reader;
    return s_reader;
}

}  // namespace

void SetVideoSettingsSource(const App::VideoSettings* pPending)
{
    s_pendingVideo = pPending;
}

const App::VideoSettings& PendingVideoSettings()
{
    return s_pendingVideo != nullptr ? *s_pendingVideo : kDefaultVideo;
}

void SetEnvironmentReader(EnvironmentReader reader)
{
    Reader() = std::move(reader);
}

bool ReadEnvironment(EnvironmentRecords& records)
{
    // Calling an empty std::function throws, so it is tested first.
    return Reader() && Reader()(records);
}

}  // namespace Graphics
