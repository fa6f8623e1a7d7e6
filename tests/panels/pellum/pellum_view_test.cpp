// Pellum's editor without drawing: its layout at the sizes where it changes, fret positions,
// keyboard spans, string-lock choices, status texts and subtitle; the placeholder art and the
// header colours; pictures decoded off the editor thread; and the view following the device state
// to a generated instrument of a test library.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "panels/pellum/pellum_panel.h"
#include "panels/support/imgui_harness.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

Rect panel(float w, float h) { return {{0, 0}, {w, h}}; }

TEST(PellumLayout, HeaderAndBodyAtTheSizesWhereTheyChange) {
  // Here header is a height, while picker and controls_width are widths, all in the panel's own
  // points.
  struct Case {
    float w, h;
    bool compact;
    float header, picker;
    bool stacked;
    float knob, controls_width;
  };
  // Inside sizes are the panel less 20 each way, so stacked controls fill 1200 - 20 = 1180 points,
  // and side by side they take 424.8, which is 36 % of that. The 430 and 440 rows sit on either
  // side of the switch between the two arrangements, so moving that threshold breaks one of them.
  const Case cases[] = {
      {779, 600, true, 58, 168, true, 26, 759},      // W = 759: narrow
      {1200, 430, true, 58, 236, false, 30, 424.8f},  // H < 470, 410 high inside: side by side
      {1200, 440, true, 58, 236, true, 36, 1180},     // 420 inside: tall
      {1200, 900, false, 150, 236, true, 36, 1180},
      {1280, 800, false, 150, 236, true, 36, 1260},
      {960, 600, false, 120, 236, true, 36, 940},
  };
  for (const Case& c : cases) {
    const PellumHeaderLayout h = pellum_header_layout(panel(c.w, c.h));
    EXPECT_EQ(h.compact, c.compact) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(h.header.height(), c.header) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(h.picker.width(), c.picker) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(h.mark_radius, c.compact ? 13.0f : 14.0f);
    // The body starts 45 below the divider, the same 9 + 36 the panel tests use to find their
    // click positions, so a changed offset has to change in both places.
    const PellumBodyLayout b = pellum_body_layout(panel(c.w, c.h), h.divider_y + 45.0f);
    EXPECT_EQ(b.stacked, c.stacked) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(b.knob, c.knob) << c.w << "x" << c.h;
    EXPECT_NEAR(b.controls.width(), c.controls_width, 1e-3) << c.w << "x" << c.h;
  }
  // 779 x 600: the compact header centres the mark and the picker in its 58 points.
  EXPECT_FLOAT_EQ(pellum_header_layout(panel(779, 600)).mark_y, 29.0f);
  EXPECT_FLOAT_EQ(pellum_header_layout(panel(1280, 800)).picker.min.y, 9.0f);
}

// With top t and knob size k, the first row's centres lie at t + 2 + k / 2 = 117 and the block
// ends 43 below the last row's centres, for k = 30. A second row adds k + 36 = 66 to both: 117
// becomes 183 and 160 becomes 226.
TEST(PellumLayout, KnobRowsAndTheBlockBelowThem) {
  auto [one, bottom1] = pellum_knob_centres(0, 100, 400, 9, 30);
  ASSERT_EQ(one.size(), 9u);
  EXPECT_FLOAT_EQ(one[0].y, 117.0f);
  EXPECT_FLOAT_EQ(one[8].y, 117.0f);
  EXPECT_FLOAT_EQ(bottom1, 160.0f);
  // cells of min(400 / 9, 92), centred on 200
  EXPECT_NEAR(one[4].x, 200.0f, 1e-3);
  // One point narrower than the case above is enough to split nine knobs into rows of five and
  // four, so index 4 is the last of the first row and index 5 opens the second.
  auto [two, bottom2] = pellum_knob_centres(0, 100, 399, 9, 30);
  ASSERT_EQ(two.size(), 9u);
  EXPECT_FLOAT_EQ(two[4].y, 117.0f);
  EXPECT_FLOAT_EQ(two[5].y, 183.0f);  // t + 38 + 1.5 k
  EXPECT_FLOAT_EQ(bottom2, 226.0f);
  // Five knobs in 900 points could have cells of 180, but the cell width is capped, so they stay
  // close together instead of spreading over the whole width.
  auto [five, unused] = pellum_knob_centres(10, 0, 900, 5, 36);
  EXPECT_FLOAT_EQ(five[1].x - five[0].x, 98.0f);  // 62 + k
}

TEST(PellumFretboard, FretTwelveLiesTwoThirdsDownAShortenedNeck) {
  // 6 strings, 20 frets, a neck 600 wide: the nut 27.3 in, L = 572.7
  const float o = std::clamp(600.0f / 22.0f, 22.0f, 44.0f), xn = o, length = 600.0f - xn;
  // Equal temperament cut at fret 20 would put fret 12 at 0.5 / (1 - 2^(-20/12)) = 0.730 of the
  // length, and even spacing at 12 / 20 = 0.600. The expected share lies between the two, so
  // switching to either plain rule fails here.
  EXPECT_NEAR((fret_x(12, xn, length, 20) - xn) / length, 0.674f, 0.0005f);
  EXPECT_FLOAT_EQ(fret_x(20, xn, length, 20), 600.0f);
  EXPECT_FLOAT_EQ(fret_x(0, xn, length, 20), xn);
  // With no frets the position must fall back to the nut; a formula scaled by the last fret would
  // otherwise divide by zero.
  EXPECT_FLOAT_EQ(fret_x(3, xn, length, 0), xn);
}

TEST(PellumView, KeyboardSpansLockChoicesAndStatus) {
  using Span = std::pair<std::uint8_t, std::uint8_t>;
  // The span widens to whole octaves, from a C to a B: 40 goes down to 36, and 64, in the octave
  // starting at 60, goes up to 71.
  EXPECT_EQ(keyboard_span(40, 64, std::nullopt), Span(36, 71));
  EXPECT_EQ(keyboard_span(36, 84, 24), Span(24, 95));
  EXPECT_EQ(keyboard_span(21, 108, std::nullopt), Span(12, 119));
  EXPECT_EQ(keyboard_span(36, 84, 100), Span(36, 95));  // keyswitches above the range do not widen it
  // The octave starting at 120 would end at 131, so the top is cut to 127, the highest MIDI note.
  EXPECT_EQ(keyboard_span(120, 127, std::nullopt), Span(120, 127));

  // Names come in lowest string first, but strings are numbered from the highest, so the list is
  // reversed. Each choice's index then equals its string number, with Auto at 0, and that index is
  // the value the string lock sends.
  EXPECT_EQ(string_lock_choices({"E", "A", "D", "G"}), (std::vector<std::string>{"Auto", "1 G", "2 D", "3 A", "4 E"}));
  EXPECT_EQ(string_lock_choices({}), std::vector<std::string>{"Auto"});

  using S = sampled::InstrumentJobStatus;
  // The second argument is the load key. It matters only when there is no job to report: a nonzero
  // key means an instrument is named and awaited, zero that none is named.
  EXPECT_EQ(pellum_status_text({S::State::Loading, 0.4f, nullptr, ""}, 7), "Loading 40%");
  EXPECT_EQ(pellum_status_text({S::State::Loading, 0.0f, nullptr, ""}, 7), "Loading 0%");
  EXPECT_EQ(pellum_status_text({S::State::Loading, 1.0f, nullptr, ""}, 7), "Loading 100%");
  EXPECT_EQ(pellum_status_text({S::State::Failed, 0, nullptr, "no samples"}, 7), "Could not load: no samples");
  EXPECT_EQ(pellum_status_text({}, 7), "Waiting");
  EXPECT_EQ(pellum_status_text({}, 0), "No instrument");
}

TEST(PellumView, SubtitleOfFrettedAndPlainInstruments) {
  sampled::LoadedInstrument g;
  g.manifest.family = "guitar";
  g.manifest.profile = "fretted";
  g.manifest.range = {40, 84};
  g.string_count = 6;
  g.frets = 20;
  // The literal is split before C6 because C and 6 are hex digits and would otherwise be read as
  // part of the \x93 escape. Notes 40 and 84 print as E2 and C6, which makes note 60 C4.
  EXPECT_EQ(pellum_subtitle(g), "GUITAR  \xC2\xB7  FRETTED  \xC2\xB7  6 STRINGS  \xC2\xB7  20 FRETS  \xC2\xB7  E2\xE2\x80\x93" "C6");
  sampled::LoadedInstrument k;
  k.manifest.family = "  ";
  k.manifest.profile = "keys";
  k.manifest.range = {21, 108};
  // A family of two blanks is kept as it stands, separator included; the empty one below loses
  // both. The strings and frets parts are left out when their counts are zero.
  EXPECT_EQ(pellum_subtitle(k), "    \xC2\xB7  KEYS  \xC2\xB7  A0\xE2\x80\x93" "C8");
  k.manifest.family = "";
  EXPECT_EQ(pellum_subtitle(k), "KEYS  \xC2\xB7  A0\xE2\x80\x93" "C8");
}

TEST(PellumArt, PlaceholderKindsAndReadableAccents) {
  // The whole family name is compared without regard to case, not searched for a word and not
  // trimmed: " guitar " with its blanks falls to generic, and "Electric Piano" gives keys although
  // "grand piano" gives piano.
  const std::pair<const char*, PlaceholderKind> cases[] = {
      {"Electric Piano", PlaceholderKind::keys}, {"ELECTRIC PIANO", PlaceholderKind::keys},
      {"Synth", PlaceholderKind::generic},       {" guitar ", PlaceholderKind::generic},
      {"upright bass", PlaceholderKind::bass},   {"Acoustic Guitar", PlaceholderKind::guitar},
      {"grand piano", PlaceholderKind::piano},   {"organ", PlaceholderKind::keys},
      {"", PlaceholderKind::generic},
  };
  for (auto [family, kind] : cases) EXPECT_EQ(placeholder_kind(family), kind) << family;

  EXPECT_EQ(readable_accent(rgb(0x000000)), rgb(0x858585));
  for (PlaceholderKind k : {PlaceholderKind::bass, PlaceholderKind::guitar, PlaceholderKind::piano, PlaceholderKind::keys,
                            PlaceholderKind::generic}) {
    // Each built-in accent must already be readable, so that the correction returns it unchanged;
    // a new placeholder with too dark an accent fails here.
    const Rgba a = parse_hex_color(placeholder_art(k).accent);
    EXPECT_EQ(readable_accent(a), a) << placeholder_art(k).name;
  }

  const ArtRef none = thumb_art_ref(std::string(), "Upright Piano");
  EXPECT_EQ(none.key, "bundled:piano-thumb");
  EXPECT_FALSE(none.source.bytes.empty());
  // A thumbnail reference is made from its path alone, and the test creates no such file. The
  // header picture below differs: it is checked for existence first.
  const ArtRef file = thumb_art_ref(std::string("/x/t.png"), "piano");
  EXPECT_EQ(file.key, "/x/t.png");
  EXPECT_EQ(file.source.path, "/x/t.png");
}

TEST(PellumArt, HeaderPictureAccentAndTint) {
  const fs::path dir = fs::temp_directory_path() / ("hm-pellum-art-" + std::to_string(getpid()));
  fs::create_directories(dir);
  sampled::Manifest m;
  m.family = "Guitar";
  HeaderArt h = header_art(dir, m, pellum::neck);
  EXPECT_EQ(h.key, "bundled:guitar-hero");
  EXPECT_EQ(h.accent, rgb(0xba7740));
  EXPECT_EQ(h.tint, (Rgba{25, 22, 21, 255}));  // #362014 darkened by 35 %, 30 % of it into #151619

  m.art = sampled::Art{};
  m.art->hero = "hero.jpg";  // named but absent: the kind's picture
  m.art->accent = "#000000";
  // The darkest colour is neither first nor unique here, so the tint cannot depend on the
  // palette's order or on its entries being distinct.
  m.art->palette = {"#808080", "#102030", "#203040", "#102030"};
  h = header_art(dir, m, pellum::neck);
  EXPECT_EQ(h.key, "bundled:guitar-hero");
  EXPECT_EQ(h.accent, rgb(0x858585));
  // Worked for red: 16 darkened by 35 % is 10.4, and 30 % of that plus 70 % of the neck's 21 is
  // 17.8, rounded to 18.
  EXPECT_EQ(h.tint, (Rgba{18, 22, 27, 255}));  // the darkest, #102030
  // One byte that is no picture is enough, because the choice of the header picture rests on the
  // file being there; decoding happens later and elsewhere.
  std::ofstream(dir / "hero.jpg") << "x";
  h = header_art(dir, m, pellum::neck);
  EXPECT_EQ(h.key, (dir / "hero.jpg").string());
  EXPECT_EQ(h.source.path, h.key);
  fs::remove_all(dir);
}

// Encodes a flat RGB picture, each byte 200, to PNG in memory. The writer takes a plain function
// pointer, so the lambda captures nothing and reaches the output through the context pointer; it
// appends, so the data may arrive in several pieces.
std::vector<unsigned char> png_of(int w, int h) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3, 200);
  std::vector<unsigned char> out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<unsigned char>*>(ctx);
    o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  }, &out, w, h, 3, pixels.data(), w * 3);
  return out;
}

TEST(PellumArt, DecodingScalesDownAndRefusesHugePictures) {
  using Size = std::pair<int, int>;
  // The longer side is brought down to the limit and the other follows: 1000 * 1600 / 3000 = 533.
  // Smaller pictures are not enlarged, and a side that would shrink to 0.32 is held at 1.
  EXPECT_EQ(art_size(3000, 1000, 1600), Size(1600, 533));
  EXPECT_EQ(art_size(160, 160, 192), Size(160, 160));
  EXPECT_EQ(art_size(5000, 1, 1600), Size(1600, 1));

  const auto big = png_of(3000, 1000);
  auto decoded = decode_art({"", big}, 1600);
  ASSERT_TRUE(std::holds_alternative<DecodedArt>(decoded));
  const DecodedArt& art = std::get<DecodedArt>(decoded);
  EXPECT_EQ(art.width, 1600);
  EXPECT_EQ(art.height, 533);
  EXPECT_EQ(art.rgba.size(), 1600u * 533u * 4u);
  // This reads the green byte of pixel 800 in the first row; the next check reads its alpha, which
  // must be opaque although the PNG has three channels.
  EXPECT_EQ(art.rgba[4 * 800 + 1], 200);  // a flat picture stays flat through the filter
  EXPECT_EQ(art.rgba[4 * 800 + 3], 255);

  // The refusal goes by the length of a side, not the pixel count: this picture has 16386 pixels,
  // far fewer than the three million accepted above.
  const auto wide = png_of(8193, 2);
  EXPECT_TRUE(std::holds_alternative<std::string>(decode_art({"", wide}, 1600)));
  const unsigned char junk[] = {1, 2, 3, 4};
  EXPECT_TRUE(std::holds_alternative<std::string>(decode_art({"", junk}, 1600)));
  EXPECT_TRUE(std::holds_alternative<std::string>(decode_art({"/nonexistent/hero.jpg", {}}, 1600)));

  for (PlaceholderKind k : {PlaceholderKind::bass, PlaceholderKind::generic}) {
    auto hero = decode_art({"", placeholder_art(k).hero}, 1600);
    ASSERT_TRUE(std::holds_alternative<DecodedArt>(hero));
    // Both built-in pictures are smaller than the limits passed, 1600 and 192, so they must come
    // out at their stored sizes.
    EXPECT_EQ(std::get<DecodedArt>(hero).width, 1280);
    EXPECT_EQ(std::get<DecodedArt>(hero).height, 426);
    auto thumb = decode_art({"", placeholder_art(k).thumb}, 192);
    ASSERT_TRUE(std::holds_alternative<DecodedArt>(thumb));
    EXPECT_EQ(std::get<DecodedArt>(thumb).width, 160);
  }
}

TEST(PellumArt, WorkersDecodeAndTheEditorThreadUploads) {
  testing::ImGuiHarness ui;
  ArtCache cache;
  std::vector<std::function<void()>> queued;
  // Work is queued instead of run, so the test decides when and on which thread each decode
  // happens and can look at the cache in between.
  cache.start_worker = [&](std::function<void()> work) {
    queued.push_back(std::move(work));
    return true;
  };
  std::vector<std::thread::id> uploads;
  set_texture_upload([&](int w, int h, const std::uint8_t*) {
    uploads.push_back(std::this_thread::get_id());
    // The fake texture id carries the size, so a 160 x 160 upload gives 1600160 and the check on
    // the id also proves which dimensions were uploaded.
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(w * 10000 + h));
  });
  const ArtRef thumb = thumb_art_ref(std::nullopt, "bass");
  EXPECT_FALSE(art_texture(cache, thumb.key, thumb.source, 192));
  EXPECT_FALSE(art_texture(cache, thumb.key, thumb.source, 192));
  ASSERT_EQ(queued.size(), 1u);  // one decode per key
  EXPECT_TRUE(art_pending(cache));
  std::thread(queued[0]).join();  // the worker decodes only
  EXPECT_TRUE(uploads.empty());
  EXPECT_FALSE(art_pending(cache));
  // The finished decode becomes a texture only on the next request, on the thread that asks.
  // Uploading from the worker would touch the renderer from outside its thread.
  const auto id = art_texture(cache, thumb.key, thumb.source, 192);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->id, reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(160 * 10000 + 160)));
  EXPECT_EQ(id->width, 160);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0], std::this_thread::get_id());
  EXPECT_TRUE(art_texture(cache, thumb.key, thumb.source, 192));
  EXPECT_EQ(uploads.size(), 1u);  // kept until the renderer changes

  // A key that failed stays failed and starts nothing more.
  EXPECT_FALSE(art_texture(cache, "/nonexistent.png", {"/nonexistent.png", {}}, 192));
  ASSERT_EQ(queued.size(), 2u);
  queued[1]();
  EXPECT_FALSE(art_texture(cache, "/nonexistent.png", {"/nonexistent.png", {}}, 192));
  EXPECT_EQ(queued.size(), 2u);

  // A worker that cannot start leaves the key failed rather than waiting for ever.
  cache.start_worker = [](std::function<void()>) { return false; };
  EXPECT_FALSE(art_texture(cache, "k", {"k", {}}, 192));
  EXPECT_FALSE(art_pending(cache));
  // The upload hook is set outside the cache and its lambda refers to the local uploads vector, so
  // it has to be cleared before that vector goes away.
  set_texture_upload(nullptr);
}

TEST(PellumArt, AWorkerOutlivesItsCache) {
  auto cache = std::make_unique<ArtCache>();
  const ArtRef hero{"bundled:keys-hero", {"", placeholder_art(PlaceholderKind::keys).hero}};
  EXPECT_FALSE(art_texture(*cache, hero.key, hero.source, 1600));
  // A weak reference watches the slot without keeping it alive. Once the cache is gone, only the
  // worker can still hold the slot, so its expiry shows that the worker finished and let go.
  const std::weak_ptr<ArtSlot> slot = cache->slots.begin()->second;
  cache.reset();  // the editor closes while the picture decodes
  for (int i = 0; i < 500 && !slot.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(slot.expired());
}

// Gives each test a library of two generated instruments in a folder named after the process, so
// that test processes running side by side do not share files.
class PellumSync : public ::testing::Test {
 protected:
  void SetUp() override {
    library = fs::temp_directory_path() / ("hm-pellum-view-" + std::to_string(getpid()));
    env.set("QUORVANE_INSTRUMENTS_DIR", library.string());
    // The writer returns something that tests true on failure, hence the assertion for false.
    ASSERT_FALSE(sampled::write_demo_instrument(library / "demo-keys", sampled::DemoInstrument::keys));
    ASSERT_FALSE(sampled::write_demo_instrument(library / "demo-guitar", sampled::DemoInstrument::guitar));
  }
  void TearDown() override { fs::remove_all(library); }
  std::string state_of(const std::string& folder) {
    sampled::PellumState s;
    s.instrument = (library / folder).string();
    return *s.to_json();
  }
  // Starts the device's job for the folder at the rate and waits for it.
  void load(const std::string& folder, double rate) {
    // The rate is part of the job's key, so a later sync finds this job only if it asks for the
    // same rate.
    const sampled::InstrumentRequest request{library / folder, rate};
    sampled::start_instrument_load(request, nullptr);
    sampled::wait_instrument_job(sampled::instrument_load_key(request), std::chrono::seconds(20));
  }

  testing::ScopedEnv env;
  fs::path library;
};

TEST_F(PellumSync, FollowsTheStateThroughItsJobToTheViewData) {
  PellumPanelState state;
  sync_instrument(state, std::nullopt, 48000);
  EXPECT_EQ(state.status, "No instrument");
  EXPECT_EQ(state.load_key, 0u);

  const std::string keys = state_of("demo-keys");
  // Syncing only looks up a job and does not start one, so the view waits until load() runs. The
  // odd rate of 47999 keeps this key apart from the jobs other tests here run at 44100 and 48000.
  sync_instrument(state, keys, 47999);  // no job at this rate yet
  EXPECT_NE(state.load_key, 0u);
  EXPECT_EQ(state.status, "Waiting");
  EXPECT_FALSE(state.loaded);

  load("demo-keys", 47999);
  sync_instrument(state, keys, 47999);
  ASSERT_TRUE(state.loaded);
  EXPECT_EQ(state.status, "");
  ASSERT_EQ(state.articulation_rows.size(), 2u);
  EXPECT_EQ(state.articulation_rows[0].second, "sustain  C#1");
  EXPECT_EQ(state.articulation_rows[1].second, "staccato  C1");
  // Pairs are a note and an articulation index, ordered by note: staccato, index 1, sits on 24 and
  // so comes before sustain on 25.
  EXPECT_EQ(state.keyswitches, (std::vector<std::pair<std::uint8_t, std::size_t>>{{24, 1}, {25, 0}}));
  // The playable range starts at 36, but the keyswitch at 24 pulls the keyboard down to it; the
  // top note 84 rounds up to 95.
  EXPECT_EQ(state.keyboard_low, 24);
  EXPECT_EQ(state.keyboard_high, 95);
  EXPECT_EQ(state.string_lock_choices, std::vector<std::string>{"Auto"});
  EXPECT_EQ(state.subtitle, "KEYS  \xC2\xB7  KEYS  \xC2\xB7  C2\xE2\x80\x93" "C6");
  ASSERT_TRUE(state.header_art);
  EXPECT_EQ(state.header_art->key, "bundled:keys-hero");

  const std::string guitar = state_of("demo-guitar");
  load("demo-guitar", 47999);
  sync_instrument(state, guitar, 47999);
  ASSERT_TRUE(state.loaded);
  // Names run from the lowest string, while the lock choices run from the highest, so the last
  // choice is the first name here with number 6.
  EXPECT_EQ(state.string_names, (std::vector<std::string>{"E2", "A2", "D3", "G3", "B3", "E4"}));
  EXPECT_EQ(state.string_lock_choices.back(), "6 E2");
  // 24 frets need 25 labels, because the open position counts as 0.
  EXPECT_EQ(state.fret_labels.size(), 25u);
  EXPECT_EQ(state.fret_labels.back(), "24");
  // The same view state held the keys instrument before, so this also proves that its keyswitches
  // are cleared on a change of instrument.
  EXPECT_TRUE(state.keyswitches.empty());
}

TEST_F(PellumSync, TheLoadKeyFollowsTheRateOnceItSettles) {
  // An editor opened before the host set its rate must not wait on the old rate's key for good.
  PellumPanelState state;
  const std::string keys = state_of("demo-keys");
  sync_instrument(state, keys, 48000);
  const std::uint64_t at_48k = state.load_key;
  // A difference below one hertz must keep the key, or small jitter in the reported rate would
  // send the view looking for another load.
  sync_instrument(state, keys, 48000.4);
  EXPECT_EQ(state.load_key, at_48k);
  load("demo-keys", 44100);
  sync_instrument(state, keys, 44100);
  EXPECT_NE(state.load_key, at_48k);
  EXPECT_TRUE(state.loaded);

  sync_instrument(state, "{", 44100);  // an unreadable state names nothing
  EXPECT_EQ(state.load_key, 0u);
  EXPECT_EQ(state.status, "No instrument");
  EXPECT_FALSE(state.loaded);
}

}  // namespace
}  // namespace hm
