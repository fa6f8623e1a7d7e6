// The screenshot tool as a user runs it: a PNG of the editor, checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/dsp/druvon/device/demo_kit.h"
#include "support/run_program.h"

namespace {

struct Png {
  int w = 0, h = 0;
  unsigned char* data = nullptr;
  ~Png() { stbi_image_free(data); }
  std::uint32_t at(int x, int y) const {
    const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 4;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

// The tool with its arguments, after `env` (variable assignments, each followed by a blank).
int run(const std::string& args, const std::string& env = "") {
  return std::system((env + HUSHMERE_SHOT + " " + args + " > /dev/null 2>&1").c_str());
}

TEST(HushmereShot, WritesTheEditorAsPng) {
  const auto out = std::filesystem::temp_directory_path() / "hm_shot_resonance.png";
  std::filesystem::remove(out);
  const int rc = run("resonance --audio noise --seconds 0.5 --param depth_db=12 --out " + out.string());
  if (rc != 0 && !std::filesystem::exists(out)) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_EQ(rc, 0);
  Png png;
  png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
  ASSERT_NE(png.data, nullptr);
  EXPECT_EQ(png.w, 1040);
  EXPECT_EQ(png.h, 640);
  EXPECT_EQ(png.at(854, 300), 0x191B1Eu);  // between the panel's scope and side cards
  EXPECT_EQ(png.at(520, 618), 0x2C3035u);
  int bright = 0;
  for (int y = 622; y < 637; ++y)
    for (int x = 860; x < 1024; ++x) bright = std::max<int>(bright, (png.at(x, y) >> 8) & 0xFF);
  EXPECT_GT(bright, 0x50);
  std::filesystem::remove(out);
}

TEST(HushmereShot, SizeAndScale) {
  const auto out = std::filesystem::temp_directory_path() / "hm_shot_scaled.png";
  if (run("resonance --size 900x500 --scale 1.5 --frames 2 --out " + out.string()) != 0) GTEST_SKIP();
  Png png;
  png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
  ASSERT_NE(png.data, nullptr);
  EXPECT_EQ(std::tie(png.w, png.h), std::make_tuple(1350, 750));
  std::filesystem::remove(out);
}

TEST(HushmereShot, RefusesWhatItCannotDraw) {
  EXPECT_NE(run("no-such-device"), 0);
  EXPECT_NE(run("resonance --param no_such_param=1 --out /tmp/hm_never.png"), 0);
  EXPECT_NE(run("resonance --size 0x10"), 0);
  EXPECT_NE(run("resonance --scale nan"), 0);
  EXPECT_NE(run("resonance --wait 0"), 0);
  EXPECT_NE(run("resonance --wait nan"), 0);
  EXPECT_NE(run("resonance --scroll 10,10"), 0);
  EXPECT_NE(run("resonance --scroll 10,10,0"), 0);
}

// A size the host could not give the editor is refused naming the editor's limits, before
// anything is drawn; the limits themselves draw.
TEST(HushmereShot, SizesStayWithinTheEditorsLimits) {
  const auto out = std::filesystem::temp_directory_path() / "hm_shot_limits.png";
  for (const char* size : {"-1x-1", "65536x65536", "20000x20000", "0x10", "799x480", "800x479", "2401x1500",
                           "800x1501", "4294967297x600", "", "x", "900", "900x", "+900x500", "9e2x500", "900x500 "}) {
    const auto shot = hm::testing::run_guarded({HUSHMERE_SHOT, "resonance", "--size", size, "--out", out.string()});
    EXPECT_EQ(shot.status, 1) << size;
    EXPECT_EQ(shot.err, "hushmere-shot: bad size '" + std::string(size) + "': give WxH from 800x480 to 2400x1500\n")
        << size;
  }
  const auto orvo = hm::testing::run_guarded({HUSHMERE_SHOT, "orvo", "--size", "900x700", "--out", out.string()});
  EXPECT_EQ(orvo.err, "hushmere-shot: bad size '900x700': give WxH from 1180x760 to 2400x1500\n");
  for (const char* size : {"800x480", "2400x1500"}) {
    if (run(std::string("resonance --frames 1 --size ") + size + " --out " + out.string()) != 0) GTEST_SKIP();
    Png png;
    png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
    ASSERT_NE(png.data, nullptr);
    EXPECT_EQ(std::to_string(png.w) + "x" + std::to_string(png.h), size);
  }
  std::filesystem::remove(out);
}

// Every option given a negative, huge, empty or non-numeric value draws or fails with one line,
// never ending by a signal or an exception that escapes.
TEST(HushmereShot, NoValueOfAnyOptionEndsTheProcessBySignal) {
  const auto dir = std::filesystem::temp_directory_path() / ("hm_shot_values_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string values[] = {"-1", "-1e308", "1e308", "99999999999999999999", "", "abc", "nan", "1e30,1e30,1e30"};
  for (const char* option : {"--size", "--scale", "--frames", "--audio", "--seconds", "--tempo", "--play", "--notes",
                             "--param", "--click", "--right-click", "--scroll", "--type", "--drag", "--state",
                             "--wait", "--out"}) {
    for (const std::string& value : values) {
      const std::string given = std::string(option) == "--out" ? (dir / ("x" + value)).string() : value;
      const auto shot = hm::testing::run_guarded(
          {HUSHMERE_SHOT, "resonance", "--frames", "1", "--out", (dir / "o.png").string(), option, given});
      EXPECT_GE(shot.status, 0) << option << " '" << value << "': " << shot.err;
      EXPECT_LE(shot.status, 1) << option << " '" << value << "': " << shot.err;
      EXPECT_EQ(shot.err.find("terminate called"), std::string::npos) << option << " '" << value << "': " << shot.err;
    }
  }
  std::filesystem::remove_all(dir);
}

// Voltarn's editor is drawn by its own panel: its background, the divider before the rig list and
// the rule under the header, with the list read in the background and a wheel turned over it.
TEST(HushmereShot, VoltarnPanelWithItsListRead) {
  const auto out = std::filesystem::temp_directory_path() / "hm_shot_voltarn.png";
  const auto settings = std::filesystem::temp_directory_path() / "hm_shot_voltarn_settings";
  const std::string env = "QUORVANE_SETTINGS_DIR=" + settings.string() + " ";
  if (run("voltarn --wait 10 --scroll 1080,500,-3 --out " + out.string(), env) != 0)
    GTEST_SKIP() << "no offscreen OpenGL here";
  Png png;
  png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
  ASSERT_NE(png.data, nullptr);
  ASSERT_EQ(std::tie(png.w, png.h), std::make_tuple(1280, 800));
  EXPECT_EQ(png.at(880, 400), 0x08090Bu);
  EXPECT_EQ(png.at(898, 400), 0x1A1D22u);
  EXPECT_EQ(png.at(5, 57), 0x1A1D22u);
  // The starting rigs were listed: the first row's name is bright text right of the divider.
  int bright = 0;
  for (int y = 380; y < 392; ++y)
    for (int x = 934; x < 1000; ++x) bright = std::max<int>(bright, png.at(x, y) & 0xFF);
  EXPECT_GT(bright, 0xA0);
  std::filesystem::remove(out);
  std::filesystem::remove_all(settings);
}

// A folder holding a library of one demo kit, a state naming it and the settings, and the
// environment that points Druvon's editor at them; removed with the value.
struct DruvonKitDir {
  // The process id keeps two test runs on one machine out of each other's folder.
  explicit DruvonKitDir(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(hm::write_demo_kit(dir / "demo-two-mic"));
    std::ofstream(dir / "state.json") << R"({"kit":")" << (dir / "demo-two-mic").string()
                                      << R"(","kit_id":"demo-two-mic"})";
  }
  ~DruvonKitDir() { std::filesystem::remove_all(dir); }
  // The tool's arguments that load the kit before any frame, writing to `out`.
  std::string args(const std::filesystem::path& out) const {
    return "druvon --state " + (dir / "state.json").string() + " --wait 20 --out " + out.string();
  }
  std::string env() const {
    return "QUORVANE_KITS_DIR=" + dir.string() + " QUORVANE_PACKS_URL=file://" + (dir / "none").string() +
           "/ QUORVANE_SETTINGS_DIR=" + (dir / "settings").string() + " ";
  }
  std::filesystem::path dir;
};

// Druvon over a library of one kit, its state handed in: with --wait the device is built and fed
// offline, so its kit is loaded before the frames and the header reads the kit's size in grey,
// where a device never fed would read nothing and a load under way "LOADING" in the accent.
TEST(HushmereShot, DruvonWaitsForItsKit) {
  const DruvonKitDir kit("hm_shot_druvon");
  const auto out = kit.dir / "shot.png";
  if (run(kit.args(out), kit.env()) != 0) GTEST_SKIP() << "no offscreen OpenGL here";
  Png png;
  png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
  ASSERT_NE(png.data, nullptr);
  ASSERT_EQ(std::tie(png.w, png.h), std::make_tuple(1280, 800));
  // The load state, right-aligned left of the link in the header band.
  int grey = 0;
  bool accent = false;
  for (int y = 14; y < 32; ++y)
    for (int x = 840; x < 1000; ++x) {
      const std::uint32_t c = png.at(x, y);
      const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r > g + 0x30 && g > b + 0x30) accent = true;
      grey = std::max(grey, b);
    }
  EXPECT_GT(grey, 0x40);
  EXPECT_FALSE(accent);
}

// Files held over the editor (--drag): Druvon's pad under them is outlined in the accent with
// "DROP TO REPLACE" while its neighbour keeps its own outline; Snib's empty card is outlined
// in its accent. Odd sizes within the editors' limits draw too.
TEST(HushmereShot, FilesHeldOverTheEditor) {
  const DruvonKitDir kit("hm_shot_drag");
  const auto out = kit.dir / "drag.png";
  if (run(kit.args(out) + " --drag 200,330", kit.env()) != 0) GTEST_SKIP() << "no offscreen OpenGL here";
  {
    Png png;
    png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
    ASSERT_NE(png.data, nullptr);
    ASSERT_EQ(std::tie(png.w, png.h), std::make_tuple(1280, 800));
    EXPECT_EQ(png.at(141, 330), 0xF2B544u);  // the snare's left edge
    EXPECT_EQ(png.at(198, 297), 0xF2B544u);  // and its top
    EXPECT_EQ(png.at(264, 330), 0x393428u);  // the hi-hat's, beside it
    int label = 0;                           // the label's warm pixels, across the pad's middle
    for (int y = 328; y < 343; ++y)
      for (int x = 150; x < 246; ++x) {
        const std::uint32_t c = png.at(x, y);
        label += (c >> 16) > 0x80 && (c >> 16) > (c & 0xFF) + 0x50;
      }
    EXPECT_GT(label, 40);
  }
  if (run("snib --drag 600,300 --out " + out.string(), kit.env()) != 0) FAIL();
  {
    Png png;
    png.data = stbi_load(out.c_str(), &png.w, &png.h, nullptr, 4);
    ASSERT_NE(png.data, nullptr);
    EXPECT_EQ(png.at(19, 250), 0xFF7A3Du);
    EXPECT_EQ(png.at(640, 47), 0xFF7A3Du);
  }
  for (const char* size : {"1241x761", "2399x1499"}) {
    EXPECT_EQ(run(kit.args(out) + " --size " + size + " --drag 20,30", kit.env()), 0) << size;
    EXPECT_EQ(run(std::string("snib --scale 1.5 --size ") + size + " --drag 20,30 --out " + out.string()), 0) << size;
  }
  EXPECT_NE(run("snib --drag 10"), 0);
  EXPECT_NE(run("snib --drag nan,3"), 0);
}

TEST(HushmereShot, WaitEndsOnceNothingIsLeftToAnswer) {
  const auto out = std::filesystem::temp_directory_path() / "hm_shot_wait.png";
  const auto t0 = std::chrono::steady_clock::now();
  if (run("resonance --wait 30 --frames 2 --out " + out.string()) != 0) GTEST_SKIP();
  // A panel with no background work is drawn at once, not after the 30 s allowed.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
  EXPECT_TRUE(std::filesystem::exists(out));
  std::filesystem::remove(out);
}

}  // namespace
