// The sound command: wave sounds, the engine's output volume and the 64 media
// channels. The plugin's open function registers the keyword "sound" and the stop of
// every channel at shutdown.
#pragma once
#include "lang/Engine.h"
#include "lang/Result.h"

namespace media {

inline constexpr char kUnknownKeyword[] = "Invalid Channel ID or unknown keyword.";
inline constexpr char kChannelClosed[] = "Invalid channel ID. Channel not created or has been closed.";

void OpenSound(lang::Engine& engine);

// "channel" "create": the lowest free slot gets a new channel (with p1, its media
// opened without playing); its ID, or nothing when all 64 are in use.
lang::Result CreateChannel(lang::Engine& engine);

// The operation word 3 names on the channel in slot `channel` (in use).
lang::Result RunChannelOperation(lang::Engine& engine, int channel);

}  // namespace media
