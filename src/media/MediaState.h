// The sound command's state in one engine. Invariant: a channel slot is in use exactly
// while it holds its TfMedia; IDs are the slot numbers 0 to 63. The output volume is the
// engine's own wave-out volume, a 16-bit level per side, applied as a gain to the wave
// sound and to every channel.
#pragma once
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <array>
#include <cstdint>
#include <memory>

#include "lang/Engine.h"
#include "media/TfMedia.h"

namespace media {

inline constexpr int kChannelCount = 64;
inline constexpr int32_t kEndlessRepeat = 2000000000;  // "repeat" 0

struct MediaState : lang::SubsystemState {
  ~MediaState() override { StopAll(); }

  // Every channel in use stops and goes, and the wave sound stops.
  void StopAll();

  bool playerPresent = false;  // the media backend can play: decided when the library opens
  std::array<std::unique_ptr<TfMedia>, kChannelCount> channels;
  int32_t lastErrorCode = 0;   // of the most recent media error of any channel
  int current = 0;             // the channel of the operation at work
  // Channel events are raised from the loop, never inside a player's notification: a
  // handler that runs at once may close the channel whose player is notifying.
  QObject eventPoster;

  // The wave sound of "play": one at a time, made on first use.
  std::unique_ptr<QAudioOutput> waveOutput;
  std::unique_ptr<QMediaPlayer> wavePlayer;

  uint16_t outputLeft = 0xFFFF;
  uint16_t outputRight = 0xFFFF;
};

MediaState& Media(lang::Engine& engine);

// Raises a channel event (queued, the channel ID in the place of the window index)
// once control is back in the loop.
void PostChannelEvent(lang::Engine& engine, const char* event, int channel);

// The gain of the engine's output volume (0 to 1); the louder side counts, as the
// output has no per-side gain.
double OutputGain(const MediaState& state);

}  // namespace media
