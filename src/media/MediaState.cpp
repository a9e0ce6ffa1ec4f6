// The sound command's state in one engine (see MediaState.h).
#include "media/MediaState.h"

#include <QTimer>
#include <algorithm>

#include "lang/Interpreter.h"

namespace media {

MediaState& Media(lang::Engine& engine) { return engine.State<MediaState>(); }

// Example: left 65000, right 0 gives 65000 / 65535, about 0.992.
double OutputGain(const MediaState& state) { return std::max(state.outputLeft, state.outputRight) / 65535.0; }

void MediaState::StopAll() {
  for (std::unique_ptr<TfMedia>& channel : channels) channel.reset();
  if (wavePlayer) wavePlayer->stop();
}

// A zero-delay single shot runs on the next loop pass; with eventPoster as context, it is dropped
// if the state is destroyed first.
void PostChannelEvent(lang::Engine& engine, const char* event, int channel) {
  QTimer::singleShot(0, &Media(engine).eventPoster,
                     [&engine, event, channel] { lang::FireEvent(engine, event, false, channel, false); });
}

}  // namespace media
