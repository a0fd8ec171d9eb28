#pragma once
// The game's effects as FAudio processing objects, built on FAPOBase with the registration the mastering chain
// expects: a fresh class id, "Audio Effect", version 1.0, channels, frame rate, bits per sample and buffer count
// matched, in-place processing supported, one input and one output buffer. An effect with parameters is wrapped with
// the base's parameter double-buffering. FAudio calls the wrappers on its mixing thread.

struct FAPO;

namespace Audio {

class CAudioEffect;

// A new wrapper holding one reference; it deletes itself when the last reference is given back.
FAPO* WrapEffectFAudio(CAudioEffect& effect);

}  // namespace Audio
