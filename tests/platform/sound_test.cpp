// PlaySoundA: how a name is resolved (alias, file, default) and that the
// machine records every sound played.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "machine.h"
#include "probe.h"

namespace {

using platformtest::lines;
using platformtest::probe;

TEST(Sound, ResolvesAliasThenFileThenDefault) {
  desktest::Machine m;
  m.must({"reg", "set", "HKCU\\AppEvents\\Schemes\\Apps\\.Default\\Shutter\\.Current", "@", "sz",
          "C:\\WINDOWS\\Media\\shutter.wav"});
  m.must({"reg", "set", "HKCU\\AppEvents\\Schemes\\Apps\\.Default\\.Default\\.Current", "@", "sz",
          "C:\\WINDOWS\\Media\\ding.wav"});
  m.write_file("C:\\Tests\\kaka.Wav", "RIFF");

  const std::string out = probe(m, {"sound", "Shutter", "1",        // SND_ASYNC: an alias
                                    "sound", "kaka.Wav", "1",       // a file beside the program
                                    "sound", "missing.wav", "1",    // neither: the default sound
                                    "sound", "missing.wav", "3",    // SND_NODEFAULT: nothing
                                    "sound", "Shutter", "0x20001"},  // SND_FILENAME: not an alias
                                {"--cwd", "C:\\Tests"});
  EXPECT_EQ(lines(out), (std::vector<std::string>{"sound ok", "sound ok", "sound ok", "sound failed",
                                                  "sound ok"}));

  auto played = nlohmann::json::parse(m.must({"--json", "sounds"}));
  ASSERT_EQ(played.size(), 4u) << played.dump();
  EXPECT_EQ(played[0]["how"], "alias");
  EXPECT_EQ(played[0]["path"], "C:\\WINDOWS\\Media\\shutter.wav");
  EXPECT_EQ(played[1]["name"], "kaka.Wav");
  EXPECT_EQ(played[1]["how"], "file");
  EXPECT_EQ(played[1]["path"], "C:\\Tests\\kaka.Wav");
  EXPECT_EQ(played[2]["how"], "default");
  EXPECT_EQ(played[2]["path"], "C:\\WINDOWS\\Media\\ding.wav");
  EXPECT_EQ(played[3]["how"], "default");
}

}  // namespace
