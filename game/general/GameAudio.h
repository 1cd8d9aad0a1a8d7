#pragma once
// The few sound calls the game's spine makes, in one place.
#include "engine/audio/Audio.h"

namespace dr {

class Engine;

inline void SetMasterVolume(Engine&, float volume) { Audio::SetMasterVolume(volume); }
inline AudioSource* FindAudioSource(Object& object) { return object.GetComponent<AudioSource>(); }
// Once, over whatever the source plays; nothing without a source or a clip.
inline void PlayOneShotOn(AudioSource* source, const AudioClipPtr& clip) {
    if (source && clip) source->PlayOneShot(clip);
}

} // namespace dr
