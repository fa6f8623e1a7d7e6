// The load request of a state: its kit folder, its samples and the mics it mutes.
#include <gtest/gtest.h>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

TEST(KitLoadRequest, MutedMicsComeFromTheKitItsMixAndTheState) {
  testing::KitFolder folder;
  folder.text("kit.json", R"({"mics":["Close","OH","Room"],"mix":{"Room":{"mute":1}},
    "mixes":[{"name":"Dry","mics":{"OH":{"mute":1}}},{"name":"Wet","mics":{"Room":{"mute":0}}}]})");
  DruvonState state;
  state.kit = folder.root().string();
  Assign clap;
  clap.note = 39;
  clap.file = "/tmp/clap.wav";
  state.samples = {clap};

  auto request = kit_load_request(state, 44100);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->dir, folder.root());
  EXPECT_EQ(request->rate, 44100);
  EXPECT_EQ(request->samples, state.samples);
  EXPECT_EQ(request->muted_mics, (std::vector<std::string>{"OH", "Room"}));  // the first mix is in use

  state.mix = "wet";
  EXPECT_EQ(kit_load_request(state, 48000)->muted_mics, std::vector<std::string>{});
  state.mics["Close"]["mute"] = 0.6;  // the user's own mute, over the kit's
  state.mics["Room"]["mute"] = 0.5;   // not above a half
  EXPECT_EQ(kit_load_request(state, 48000)->muted_mics, std::vector<std::string>{"Close"});
}

TEST(KitLoadRequest, NoneWithoutAReadableKit) {
  testing::KitFolder folder;
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", (folder.root() / "library").string());  // an empty library
  DruvonState state;
  EXPECT_FALSE(kit_load_request(state, 48000));
  state.kit = (folder.root() / "gone").string();
  EXPECT_FALSE(kit_load_request(state, 48000));
  folder.text("broken/kit.json", "{");
  state.kit = (folder.root() / "broken").string();
  EXPECT_FALSE(kit_load_request(state, 48000));
}

}  // namespace
}  // namespace hm
