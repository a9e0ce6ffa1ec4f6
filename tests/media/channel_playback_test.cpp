// Sound channels playing real files to their end without a sound device: repetition
// and its events, a stop that ends a repetition, media that cannot play, the
// selection, rate and position, and the engine's stop while channels play.
#include <QElapsedTimer>

#include "media/MediaFixture.h"

namespace {

using mediatest::MediaTest;

// A channel with repeat 3 plays its media three times, each for its real duration:
// two "endloop" events and one "finished". The formats beside WAV are made by GStreamer
// (skipped where its tool is missing); a video file plays its sound.
TEST_F(MediaTest, RepeatThreeGivesTwoEndloopsAndOneFinished) {
  struct Case {
    const char* file;
    const char* pipeline;      // how GStreamer makes it; none for the WAV written here
    int lengthFrom, lengthTo;  // what "length" reads, in milliseconds
  };
  const char* tone = "audiotestsrc num-buffers=10 ! ";  // 232 ms at 44100 Hz
  const Case cases[] = {
      {"tone.wav", nullptr, 200, 200},  // PCM: the duration is exact
      {"tone.ogg", "vorbisenc ! oggmux ! filesink location=FILE", 225, 240},
      {"tone.flac", "flacenc ! filesink location=FILE", 225, 240},
      {"tone.mp3", "lamemp3enc ! xingmux ! filesink location=FILE", 225, 290},  // the encoder pads
      {"film.webm",
       "vorbisenc ! m. videotestsrc num-buffers=6 ! video/x-raw,width=64,height=48,framerate=25/1 ! vp8enc ! "
       "webmmux name=m ! filesink location=FILE",
       225, 250},
  };
  mediatest::WriteWav(folder / "tone.wav", 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.pipeline && !mediatest::Encode(folder / c.file, std::string(tone) + c.pipeline)) {
      ADD_FAILURE() << "GStreamer's gst-launch-1.0 could not make " << c.file << " (scripts/setup.sh installs it)";
      continue;
    }
    QElapsedTimer clock;
    clock.start();
    Run({"&c = sound.channel.create(\"" + File(c.file) + "\")", "sound.&c.repeat(3)", "sound.&c.play()"},
        EventNotes());
    EXPECT_EQ(WaitForNote("finished"), "loaded,endloop,endloop,finished");
    EXPECT_GE(clock.elapsed(), 3 * c.lengthFrom - 30);
    Notes();
    const int length = std::stoi("0" + Eval("sound.0.length()"));
    EXPECT_GE(length, c.lengthFrom);
    EXPECT_LE(length, c.lengthTo);
    EXPECT_EQ(Eval("sound.0.status()"), "Ready");
    Run({"sound.0.close()"});
  }
}

// "stop" on a channel repeating without end reports "finished" and plays no more.
TEST_F(MediaTest, StopEndsARepetitionWithFinished) {
  mediatest::WriteWav(folder / "tone.wav", 150);
  std::vector<std::string> more = EventNotes();
  more.insert(more.end(), {"event.halt", "sound.0.stop()", "event.end"});
  Run({"sound.channel.create(\"" + File("tone.wav") + "\")", "sound.0.repeat(0)", "sound.0.play()"}, more);
  EXPECT_EQ(WaitForNote("endloop"), "loaded,endloop");
  lang::FireEvent(engine, "halt", true, 0, false);
  EXPECT_EQ(WaitForNote("finished"), "loaded,endloop,finished");
  Spin(500);
  EXPECT_EQ(Notes(), "loaded,endloop,finished");
  EXPECT_EQ(Eval("sound.0.status()"), "Ready");
  // Stopping a stopped channel changes nothing, so it raises nothing.
  Run({"sound.0.stop()"}, more);
  Spin(200);
  EXPECT_EQ(Notes(), "");
}

// Media that cannot play raises one "sound:channel:error"; the channel stays, reads
// the error, and does not play.
TEST_F(MediaTest, MediaThatCannotPlayRaisesOneError) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the file is FILE
  };
  std::ofstream(folder / "noise.wav", std::ios::binary) << std::string(3000, '\x5a');
  std::ofstream(folder / "short.wav", std::ios::binary) << "RIFF\x10\x00\x00\x00WAVEjunk";
  const Case cases[] = {
      {"missing file", {"sound.channel.create(\"FILE/missing.wav\")", "sound.0.play()"}},
      {"bytes of no format", {"sound.channel.create(\"FILE/noise.wav\")", "sound.0.play()"}},
      {"a cut wave header", {"sound.channel.create(\"FILE/short.wav\")", "sound.0.play()"}},
      {"missing file given to play", {"sound.channel.create()", "sound.0.play(\"FILE/missing.ogg\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    for (std::string line : c.lines) {
      if (size_t at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, folder.string());
      lines.push_back(line);
    }
    Run(lines, EventNotes());
    EXPECT_EQ(WaitForNote("error"), "error");
    Spin(300);
    EXPECT_EQ(Notes(), "error");
    EXPECT_EQ(Eval("sound.0.status()"), "Ready");
    EXPECT_NE(Eval("sound.0.error.code()"), "0");
    EXPECT_NE(Eval("sound.0.error.description()"), "");
    Run({"sound.0.close()"});
  }
}

// A selection plays from its start second to its end second (a start after the end
// selects ten seconds from the start); a rate of 1000 plays four times as fast; a
// position set before the play is where it begins. The
// media lasts 7 s; the position is read 300 ms after the media loaded.
TEST_F(MediaTest, SelectionRateAndPositionShapeThePlay) {
  mediatest::WriteWav(folder / "long.wav", 7000);
  std::vector<std::string> more = EventNotes();
  more.insert(more.end(), {"event.look", "note.at(sound.0.position())", "event.end"});
  struct Case {
    const char* setting;
    int atFrom, atTo;  // where the position is
    int playing;       // how long the play lasts, in milliseconds
  };
  const Case cases[] = {
      {"selection(1999,2999)", 1100, 2000, 1000},  // whole seconds: 1 to 2
      {"selection(6000,2000)", 6100, 7000, 1000},  // 6 to 16: to the end of the media
      {"rate(1000)", 1000, 7000, 1750},             // set before the media has loaded
      {"position(5000)", 5100, 7000, 2000},         // the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    QElapsedTimer clock;
    clock.start();
    Run({"sound.channel.create(\"" + File("long.wav") + "\")", std::string("sound.0.") + c.setting, "sound.0.play()"},
        more);
    WaitForNote("loaded");
    Spin(300);
    lang::FireEvent(engine, "look", true, 0, false);
    const std::string notes = Notes();
    const int at = std::stoi("0" + notes.substr(notes.rfind("at=") + 3));
    EXPECT_GE(at, c.atFrom) << notes;
    EXPECT_LE(at, c.atTo) << notes;
    // The whole media at normal speed would take 7 s.
    EXPECT_EQ(WaitForNote("finished"), "finished");
    EXPECT_GE(clock.elapsed(), c.playing - 100);
    EXPECT_LE(clock.elapsed(), c.playing + 3000);
    Run({"sound.0.close()"});
    Notes();
  }
}

// The engine's orderly stop stops and frees every channel while they play, at once
// and without raising their events.
TEST_F(MediaTest, ShutdownStopsPlayingChannels) {
  mediatest::WriteWav(folder / "long.wav", 5000);
  Run({"sound.channel.create(\"" + File("long.wav") + "\")", "sound.channel.create(\"" + File("long.wav") + "\")",
       "sound.channel.create(\"" + File("long.wav") + "\")", "sound.0.play()", "sound.1.play()", "sound.2.repeat(0)",
       "sound.2.play()"},
      EventNotes());
  Spin(300);
  Notes();
  EXPECT_EQ(Eval("sound.2.status()"), "Playing");
  host::ShutdownEngine(engine, false);
  Spin(300);
  EXPECT_EQ(Notes(), "");
  // Only to look at the table: statements run again.
  engine.state.terminating = false;
  for (const char* channel : {"0", "1", "2"}) {
    EXPECT_EQ(Eval(std::string("sound.") + channel + ".status()"), "");
    EXPECT_EQ(TakeError(), "Invalid channel ID. Channel not created or has been closed.");
  }
  EXPECT_EQ(Eval("sound.channel.create()"), "0");
}

}  // namespace
