// The sound command's arithmetic and its misuse: channel volume, balance and rate as
// scripts read them back, the engine's output volume per side, the 64 channels, and
// the two misuse messages.
#include "media/MediaFixture.h"

namespace {

using mediatest::MediaTest;

TEST_F(MediaTest, ChannelValuesReadBackInScriptUnits) {
  struct Case {
    const char* set;   // the operation with its parameter
    const char* read;  // the operation read without one
    const char* value;
  };
  const Case cases[] = {
      {"volume(1000)", "volume", "1000"},  // full volume, 0 hundredths of a decibel
      {"volume(0)", "volume", "2000"},     // silence, -10000: 1000 - (-10000 / 10)
      {"volume(500)", "volume", "1500"},   // -5000 reads 1500
      {"volume(1500)", "volume", "1000"},  // held at 0
      {"volume(-3)", "volume", "2000"},    // held at -10000
      {"volume(loud)", "volume", "1500"},  // not a number: 500
      {"balance(300)", "balance", "300"},
      {"balance(-1500)", "balance", "-1000"},  // held at -10000
      {"balance(2000)", "balance", "1000"},    // held at 10000
      {"balance(left)", "balance", "0"},
      {"rate(250)", "rate", "250"},  // normal speed
      {"rate(7)", "rate", "7"},      // the factor 0.028 reads back as 7
      {"rate(999)", "rate", "999"},
      {"rate(0)", "rate", "1"},      // below 1 counts as 1
      {"rate(-40)", "rate", "1"},
      {"rate(fast)", "rate", "250"},
  };
  EXPECT_EQ(Eval("sound.channel.create()"), "0");
  EXPECT_EQ(Eval("sound.0.volume()"), "1000");  // a new channel plays at full volume
  EXPECT_EQ(Eval("sound.0.balance()"), "0");
  EXPECT_EQ(Eval("sound.0.rate()"), "250");
  EXPECT_EQ(Eval("sound.0.status()"), "Ready");
  EXPECT_EQ(Eval("sound.0.length()"), "0");  // no media
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(Eval(std::string("sound.0.") + c.set), "");  // setting yields nothing
    EXPECT_EQ(Eval(std::string("sound.0.") + c.read + "()"), c.value);
  }
}

// Volume v sets a side to v x 650 (100 gives 65000); a side reads back as its level
// / 650, and no side names the louder one.
TEST_F(MediaTest, OutputVolumePerSide) {
  struct Case {
    std::vector<std::string> set;
    const char* read;  // volume, left, right
  };
  const Case cases[] = {
      {{}, "100,100,100"},  // 65535 each at start
      {{"sound.volume(100)"}, "100,100,100"},
      {{"sound.volume(60)", "sound.volume.left(30)"}, "60,30,60"},
      {{"sound.volume(10)", "sound.volume.right(90)"}, "90,10,90"},
      {{"sound.volume(200)"}, "100,100,100"},             // held at the top of 16 bits
      {{"sound.volume(-4)"}, "0,0,0"},
      {{"sound.volume(55)", "sound.volume.middle(5)"}, "55,55,55"},  // another word sets nothing
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.set;
    lines.insert(lines.end(), {"note.v(sound.volume())", "note.l(sound.volume.left())", "note.r(sound.volume.right())"});
    Run(lines);
    const std::string notes = Notes();
    std::string values;
    for (size_t at = notes.find('='); at != std::string::npos; at = notes.find('=', at + 1))
      values += (values.empty() ? "" : ",") + notes.substr(at + 1, notes.find(',', at) - at - 1);
    EXPECT_EQ(values, c.read) << (c.set.empty() ? "" : c.set.back());
  }
  // Reading with another word is a statement nobody registered: a user function.
  EXPECT_EQ(Eval("sound.volume.middle()", {"function.sound:volume:middle", "return(from the script)"}),
            "fromthescript");
}

// 64 channels at most; a closed slot is the next one made.
TEST_F(MediaTest, SixtyFifthCreateIsReported) {
  std::vector<std::string> lines;
  for (int i = 0; i < 64; ++i) lines.push_back("note.c(sound.channel.create())");
  Run(lines);
  EXPECT_EQ(engine.State<hosttest::NoteLog>().notes.back(), "c=63");
  Notes();
  EXPECT_EQ(Eval("sound.channel.create()"), "");
  EXPECT_EQ(TakeError(), "Invalid Channel ID or unknown keyword.");
  Run({"sound.17.close()"});
  EXPECT_EQ(Eval("sound.channel.create()"), "17");
  EXPECT_EQ(TakeError(), "");
}

TEST_F(MediaTest, MisuseMessages) {
  struct Case {
    const char* statement;
    const char* message;
  };
  const char* unknown = "Invalid Channel ID or unknown keyword.";
  const char* closed = "Invalid channel ID. Channel not created or has been closed.";
  const Case cases[] = {
      {"sound.nosuch()", unknown},
      {"sound.64.play()", unknown},       // beyond the table
      {"sound.-1.play()", unknown},
      {"sound.channel.nosuch()", unknown},
      {"sound.channel()", unknown},
      {"sound.0.nosuch()", unknown},      // a channel in use, an unknown operation
      {"sound.0.error.nosuch()", unknown},
      {"sound.0.error()", unknown},
      {"sound.7.status()", closed},       // never made
      {"sound.1.volume(5)", closed},      // made and closed
  };
  Run({"sound.channel.create()", "sound.channel.create()", "sound.1.close()"});
  EXPECT_EQ(TakeError(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(Eval(c.statement), "");
    EXPECT_EQ(TakeError(), c.message);
  }
  EXPECT_EQ(Eval("sound.channel.isavailable()"), "1");
  EXPECT_EQ(Eval("sound.0.error.code()"), "0");  // no media error yet
  EXPECT_EQ(TakeError(), "");
}

}  // namespace
