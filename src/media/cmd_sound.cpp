// The sound command (see SoundCommand.h): word 2 is "channel", a wave-sound word or a
// channel ID. This file also opens the plugin: it registers the keyword and the stop
// of every channel in the engine's orderly stop.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include "host/Shutdown.h"
#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/Plugin.h"
#include "media/MediaState.h"
#include "media/SoundCommand.h"
#include "package/ScriptPath.h"

namespace media {

using lang::Engine;
using lang::Result;

namespace {

// Whether the media backend can play here; asked once per process, when the library
// opens (the first "sound" statement).
bool BackendCanPlay() {
  static const bool canPlay = [] {
    if (!QCoreApplication::instance()) return false;
    QMediaPlayer probe;
    return probe.isAvailable();
  }();
  return canPlay;
}

// ---- the wave sound and the output volume ----

// "play": one wave sound at a time, looping with p2; a missing file does nothing.
Result WavePlay(Engine& e) {
  const std::string file = package::PathParam(e, 1);
  QFileInfo info(QString::fromStdString(file));
  if (file.empty() || !info.isFile()) return std::nullopt;
  MediaState& state = Media(e);
  if (!state.wavePlayer) {
    state.waveOutput = std::make_unique<QAudioOutput>();
    state.waveOutput->setVolume(static_cast<float>(OutputGain(state)));
    state.wavePlayer = std::make_unique<QMediaPlayer>();
    state.wavePlayer->setAudioOutput(state.waveOutput.get());
  }
  QMediaPlayer& player = *state.wavePlayer;
  player.stop();
  player.setSource(QUrl());
  player.setLoops(lang::FlagParam(e, 2) ? QMediaPlayer::Infinite : 1);
  player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  player.play();
  return std::nullopt;
}

Result WaveStop(Engine& e) {
  if (MediaState& state = Media(e); state.wavePlayer) state.wavePlayer->stop();
  return std::nullopt;
}

// The output volume per side: script volume v is v x 650 (100 gives 65000), read
// back as the level / 650. Levels beyond the 16 bits of a side are held at its top.
uint16_t OutputLevel(int32_t volume) { return static_cast<uint16_t>(std::clamp<int64_t>(int64_t{volume} * 650, 0, 0xFFFF)); }

struct OutputSide {
  std::string_view word;  // word 3
  bool left, right;       // the sides it sets; reading gives the louder of them
};

constexpr OutputSide kOutputSides[] = {
    {"", true, true},
    {"left", true, false},
    {"right", false, true},
};

Result OutputVolume(Engine& e) {
  const std::string_view word = e.record.word(3);
  const OutputSide* side = std::find_if(std::begin(kOutputSides), std::end(kOutputSides),
                                        [&](const OutputSide& s) { return s.word == word; });
  const bool known = side != std::end(kOutputSides);
  MediaState& state = Media(e);
  if (!lang::Given(e, 1)) {
    // Reading with another word is a statement nobody registered: a user function.
    if (!known) return lang::UserFunctionFallback(e);
    const uint16_t level = std::max(side->left ? state.outputLeft : 0, side->right ? state.outputRight : 0);
    return lang::IntegerResult(level / 650);
  }
  if (!known) return std::nullopt;
  const uint16_t level = OutputLevel(lang::IntParam(e, 1));
  if (side->left) state.outputLeft = level;
  if (side->right) state.outputRight = level;
  if (state.waveOutput) state.waveOutput->setVolume(static_cast<float>(OutputGain(state)));
  for (std::unique_ptr<TfMedia>& channel : state.channels)
    if (channel) channel->ApplyGain();
  return std::nullopt;
}

// ---- channels ----

Result ChannelIsAvailable(Engine& e) { return lang::FlagText(Media(e).playerPresent); }

Result ChannelCreate(Engine& e) {
  if (!Media(e).playerPresent) return std::nullopt;
  return CreateChannel(e);
}

constexpr lang::SubCommand kChannelWords[] = {
    {"isavailable", ChannelIsAvailable},  // "1" when media can play here
    {"create", ChannelCreate},            // p1: media to open; the new channel's ID
};

Result Channel(Engine& e) {
  const lang::SubCommand* row = lang::FindRow(kChannelWords, e.record.word(3));
  if (row) return row->handler(e);
  lang::ReportScriptError(e, kUnknownKeyword);
  return std::nullopt;
}

constexpr lang::SubCommand kSoundWords[] = {
    {"channel", Channel},      // "isavailable", "create"
    {"play", WavePlay},        // p1 wave file, p2 loop flag
    {"stop", WaveStop},        // the wave sound
    {"volume", OutputVolume},  // "", "left", "right": p1 0 to 100, or the volume
};

// A channel ID: decimal digits naming a slot, or -1.
int ChannelId(std::string_view word) {
  if (word.empty() || word.size() > 2) return -1;
  int id = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return -1;
    id = id * 10 + (c - '0');
  }
  return id < kChannelCount ? id : -1;
}

Result RunSound(Engine& e) {
  const std::string_view word = e.record.word(2);
  if (const lang::SubCommand* row = lang::FindRow(kSoundWords, word)) return row->handler(e);
  MediaState& state = Media(e);
  if (!state.playerPresent) return std::nullopt;
  const int id = ChannelId(word);
  if (id < 0) {
    lang::ReportScriptError(e, kUnknownKeyword);
  } else if (!state.channels[static_cast<size_t>(id)]) {
    lang::ReportScriptError(e, kChannelClosed);
  } else {
    return RunChannelOperation(e, id);
  }
  return std::nullopt;
}

void StopSound(Engine& engine) { Media(engine).StopAll(); }

}  // namespace

void OpenSound(Engine& engine) {
  // The GStreamer backend, unless the user chose another: without a sound device its
  // automatic sink falls back to a clocked null sink, so media still plays for its
  // real duration and raises its events.
  if (!std::getenv("QT_MEDIA_BACKEND")) ::setenv("QT_MEDIA_BACKEND", "gstreamer", 0);
  Media(engine).playerPresent = BackendCanPlay();
  engine.commands.Add("sound", RunSound);
  host::AddStopHook(engine, StopSound);
}

}  // namespace media

RAZ_PLUGIN(media::OpenSound)
