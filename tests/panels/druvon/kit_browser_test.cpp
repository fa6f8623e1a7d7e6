// Druvon's kit browser, missing-kit card and mic mixer, drawn headless over a generated kit
// library and driven by synthetic pointer and keyboard input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/util/unicode_text.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/druvon/druvon_sections.h"
#include "panels/druvon/kit_browser.h"
#include "panels/support/panel_edits.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Builds three small kits on disk, puts panel state and a kit list in place by hand, then clicks
// at computed pixel positions and compares what the panel did. A test usually calls use_kit and
// list, draws frames through the fixture's draw, and reads the outcome from st, from the
// instance's state text and from the recorded commands. The recorded commands still take effect,
// so a sent kit load or mic level can also be read back from the state. The pointer positions
// repeat the panel's layout arithmetic, so a change to that layout has to be made here as well.
// The plain TEST cases call the filter and text helpers directly, without drawing.
const char* const kMicNames[] = {"Close", "OH", "Room", "Far"};

// A kit with `mics` mics whose own mix puts the room mic at -6 dB, a quarter right.
std::string kit_json(const std::string& id, const std::string& name, std::size_t mics) {
  // Both pads share one files object in which every mic points at the same hit.wav, so a kit
  // folder needs a single sound file. mics may be at most 4, the number of names in kMicNames. The
  // mix names Room even in kits too small to have that mic; only the quad kit has one for it to
  // act on.
  std::string files, list;
  for (std::size_t m = 0; m < mics; ++m) {
    files += std::string(m ? "," : "") + "\"" + kMicNames[m] + "\":\"hit.wav\"";
    list += std::string(m ? "," : "") + "\"" + kMicNames[m] + "\"";
  }
  const auto pad = [&](int note, const char* pad_name) {
    return R"({"note":)" + std::to_string(note) + R"(,"name":")" + pad_name + R"(","layers":[{"vel":[1,127],"rr":[{"files":{)" +
           files + "}}]}]}";
  };
  return R"({"id":")" + id + R"(","name":")" + name + R"(","category":"acoustic","mics":[)" + list + R"(],"pads":[)" +
         pad(36, "Kick") + "," + pad(38, "Snare") + R"(],"mix":{"Room":{"level_db":-6,"pan":0.25}}})";
}

class KitBrowserTest : public testing::PanelEditTest {
 protected:
  // The folders and the pack address all lead into the temporary library, so the user's own kits
  // and home folder stay out of the tests. The pack address is a file URL to a folder that is not
  // created here, so no test depends on a network.
  KitBrowserTest() : PanelEditTest("druvon") {
    env.set("QUORVANE_KITS_DIR", library.path().string());
    env.set("QUORVANE_PACKS_URL", "file://" + (library.path() / "no-server").string() + "/");
    env.set("HOME", library.path().string());
    // One, two and four mics give the mixer different column counts. Each kit gets its own hit.wav
    // of 64 samples, and a write that reports an error fails the test here rather than later in
    // the drawing.
    for (const auto& [id, mics] : {std::pair{"duo", 2}, {"quad", 4}, {"solo", 1}}) {
      const fs::path kit = testing::write_kit(library.path(), id, kit_json(id, id, static_cast<std::size_t>(mics)));
      EXPECT_FALSE(write_wav_file(kit / "hit.wav", {std::vector<float>(64, 0.5f)}, 48000.0, 24));
    }
    rect = {{0, 0}, {1280, 760}};
    editor.command_log.emplace();
  }

  // Replies of finished jobs are taken only while accept is set. That lets a test hold a finished
  // job's answer back, change the state, and then choose the frame in which the answer lands.
  void draw(PanelCtx& ctx) override {
    if (accept) ctx.accept_job_replies();
    draw_druvon_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", ctx.command_context(), holds, st);
  }

  // Only the kit path and id of `over` are replaced, so pads, mics and samples set up by the
  // caller reach the instance along with the kit.
  void use_kit(const std::string& id, const DruvonState& over = {}) {
    DruvonState s = over;
    s.kit = (library.path() / id).string();
    s.kit_id = id;
    inst.replace_state_text(s.to_json());
  }
  DruvonState state() { return DruvonState::parse_or_default(inst.state_text()); }
  // Hands over the commands recorded since the last call and starts a fresh log. The log has to be
  // emplaced again, since the panel records into it and the next call dereferences it.
  std::vector<RunCommand> commands() {
    std::vector<RunCommand> out = std::move(*editor.command_log);
    editor.command_log.emplace();
    return out;
  }
  // The idle frames also rest the pointer on the target, so a click made just before cannot count
  // as the first of the pair.
  void double_click(ImVec2 p) {
    for (int i = 0; i < 24; ++i) frame(p.x, p.y, false);  // past the toolkit's double-click time

    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
  }
  // The text goes to whichever field has the keyboard, so the field must be clicked first. The
  // frame's pointer lies outside the panel and hovers nothing.
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(-1, -1, false);
  }
  // The browser's rectangle in the wide kit view: the right column.
  Rect browser() const {
    // At 1280 x 760 W is 1264, so the left column takes 0.4 * 1264 = 505.6 px, inside its limits
    // of 380 and 600. The browser then runs from x 521.6 to 1272 and from y 44 to 752.
    const float W = rect.width() - 16.0f;
    const float left = std::clamp(0.4f * W, 380.0f, 600.0f);
    return {{rect.min.x + 8.0f + left + 8.0f, rect.min.y + 44.0f}, {rect.max.x - 8.0f, rect.max.y - 8.0f}};
  }
  // Middle of row k, counted from 0 in an unscrolled list: rows are 44 px high and start 54 px
  // below the browser's top. Row 1 is at y 44 + 54 + 44 + 22 = 164.
  ImVec2 row_at(std::size_t k) const {
    const Rect b = browser();
    return {b.min.x + 260.0f, b.min.y + 54.0f + 44.0f * static_cast<float>(k) + 22.0f};
  }
  // A list of the given installed and downloadable ids, installed paths in the library.
  void list(std::initializer_list<const char*> installed, std::initializer_list<const char*> downloadable,
            Json installing = Json::array()) {
    // Setting the list directly spares the tests a real listing. kits_pending is left as it is, so
    // a test that checks for a new request has to clear the flag itself.
    Json in = Json::array(), down = Json::array();
    for (const char* id : installed) in.push_back(Json{{"id", id}, {"name", id}, {"path", (library.path() / id).string()}});
    for (const char* id : downloadable) down.push_back(Json{{"id", id}, {"name", id}});
    st.kit_list = Json{{"installed", in}, {"downloadable", down}, {"installing", installing}};
  }
  void wait_for_jobs() {
    // The deadline keeps a stuck job from hanging the run. Running out of time is not reported
    // here; the caller's next checks have to notice it. The replies still wait for a frame with
    // accept set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (editor.jobs.running() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  testing::ScopedEnv env;
  testing::TempFolder library;
  DruvonPanelState st;
  PeakHolds holds{};
  bool accept = false;
};

// A row passes when it fits the category and contains all the search words. Words match in any
// order and letter case, as parts of words, across name, category, tags and about text.
TEST(KitListFilter, CategoriesAndSearchWords) {
  const Json lofi_upper{{"name", "Dusty"}, {"category", "LoFi"}};
  const Json lofi_hyphen{{"name", "Tape"}, {"category", "lo-fi"}};
  const Json mine{{"name", "Mine"}, {"category", "acoustic"}, {"user", true}};
  // Neither a category called "user" nor a user field holding text makes a kit the user's own; the
  // flag has to be the boolean true.
  const Json not_mine{{"name", "Theirs"}, {"category", "user"}, {"user", "yes"}};
  const Json kit{{"name", "Garage Kit"}, {"category", "Acoustic"}, {"tags", {"kicks", 3, "snare"}}, {"about", "Dry."}};
  const Json other{{"name", "Snare Only"}, {"category", "hybrid"}};
  struct Case {
    const Json* row;
    std::size_t category;
    const char* search;
    bool passes;
  };
  const Case cases[] = {
      {&lofi_upper, 4, "", true},       // "Lo-fi" in any letter case
      {&lofi_hyphen, 4, "", false},     // spelled with a hyphen: not the key
      {&mine, 6, "", true},             // "Yours": the user flag alone
      {&not_mine, 6, "", false},
      {&kit, 6, "", false},
      {&kit, 0, "SNARE KICK", true},    // two words in capitals, one inside "kicks"
      {&kit, 0, "kick snare", true},
      {&other, 0, "SNARE KICK", false},
      {&kit, 1, "ACOUSTIC", true},      // a capital word finds the category too
      {&kit, 2, "", false},
      {&kit, 0, "   ", true},           // spaces only: every row
      {&kit, 0, "dry garage", true},
      {&kit, 0, "3", false},            // a tag that is no text does not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(kit_list_filter(*c.row, c.category, c.search), c.passes)
        << c.row->dump() << " category " << c.category << " search '" << c.search << "'";
  // A row that is no object has no category and no text, so it passes only when neither is asked
  // for.
  EXPECT_TRUE(kit_list_filter(Json(3), 0, ""));
  EXPECT_FALSE(kit_list_filter(Json(3), 0, "a"));
  EXPECT_FALSE(kit_list_filter(Json(3), 1, ""));
}

TEST(KitListFilter, RowTexts) {
  EXPECT_EQ(kit_row_second_line(Json{{"tags", {"warm", "dry"}}, {"about", "Room."}}),
            "warm \xC2\xB7 dry  \xE2\x80\x94  Room.");
  // Tags without an about text keep the trailing separator, while an empty tag list drops it.
  EXPECT_EQ(kit_row_second_line(Json{{"tags", {"warm"}}}), "warm  \xE2\x80\x94  ");
  EXPECT_EQ(kit_row_second_line(Json{{"tags", Json::array()}, {"about", "Room."}}), "Room.");
  // Halves round to the even number: 12.5 gives 12 and 13.5 gives 14. A pad count that is negative
  // or not whole is left out, zero is shown, and a missing size counts as 0 MB.
  const std::pair<Json, std::string> sizes[] = {
      {Json{{"pads", 1}, {"disk_mb", 12.4}}, "1 pad  \xC2\xB7  12 MB"},
      {Json{{"pads", 0}, {"disk_mb", 12.5}}, "0 pads  \xC2\xB7  12 MB"},
      {Json{{"pads", -2}, {"disk_mb", 13.5}}, "14 MB"},
      {Json{{"pads", 1.5}}, "0 MB"},
  };
  for (const auto& [row, text] : sizes) EXPECT_EQ(kit_row_size_line(row, false), text) << row.dump();
  // For a downloadable pack the download size is shown and the size on disk ignored.
  EXPECT_EQ(kit_row_size_line(Json{{"download_mb", 7}, {"disk_mb", 1}}, true), "7 MB");
  EXPECT_EQ(kit_credits_line(Json{{"credit", "Ann"}, {"license", "CC0"}}), "Ann  \xC2\xB7  Licence CC0");
  EXPECT_EQ(kit_credits_line(Json{{"license", "CC0"}}), "Licence CC0  \xC2\xB7  made for Quorvane");
  EXPECT_EQ(kit_credits_line(Json{{"credit", "Ann"}}), "Ann");
  EXPECT_EQ(kit_credits_line(Json(nullptr)), "Made for Quorvane");
}

TEST(KitListFilter, InstallEntries) {
  // The share is bytes over total, limited to 1: entry a has 5 over a total taken as 1, which
  // gives 1, and entry d has 2 / 8 = 0.25. An entry without a total or an error still has to be
  // readable.
  const std::optional<Json> doc = Json{
      {"installing",
       {Json{{"id", "a"}, {"stage", "downloading"}, {"bytes", 5}, {"total", 0}},
        Json{{"id", "b"}, {"stage", "unpacking"}, {"bytes", 0}, {"total", 10}},
        Json{{"id", "c"}, {"stage", "failed"}, {"error", "download failed (x): refused"}, {"bytes", 3}},
        Json{{"id", "d"}, {"bytes", 2}, {"total", 8}}}}};
  EXPECT_FLOAT_EQ(kit_install(doc, "a")->share, 1.0f);  // total 0 counts as 1
  EXPECT_FLOAT_EQ(kit_install(doc, "b")->share, 0.0f);
  EXPECT_FLOAT_EQ(kit_install(doc, "d")->share, 0.25f);
  EXPECT_TRUE(kit_install(doc, "d")->running);  // no stage: taken as running
  const auto failed = kit_install(doc, "c");
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->running);
  EXPECT_EQ(failed->error, "download failed (x): refused");
  EXPECT_FALSE(kit_install(doc, "e"));
  EXPECT_TRUE(any_kit_install_running(doc));
  // A failed install stays in the list for its error text but must not count as running, or the
  // browser would go on polling for it.
  EXPECT_FALSE(any_kit_install_running(Json{{"installing", {Json{{"id", "c"}, {"stage", "failed"}}}}}));
  EXPECT_FALSE(any_kit_install_running(std::nullopt));
}

TEST_F(KitBrowserTest, TabChangeClearsOnlyTheSelectionAndAsksOnlineOnce) {
  use_kit("duo");
  list({"duo", "quad", "solo"}, {"p1", "p2"});
  st.browser_open = true;
  st.kit_category = 0;
  st.kit_search = "";
  frame(0, 0, false);
  click(row_at(1));
  EXPECT_EQ(st.selected_kit, "quad");
  st.kit_search = "q";
  st.kit_category = 6;  // "Yours" would hide them all; the selection is kept all the same
  frame(0, 0, false);
  EXPECT_EQ(st.selected_kit, "quad");
  const Rect b = browser();
  // The browser is 750.4 px wide, so the limit of 220 applies, since (750.4 - 166) * 0.55 is about
  // 321. Each tab is half of that, which puts their centres at a quarter and three quarters.
  const float tabs_w = std::min(220.0f, (b.width() - 166.0f) * 0.55f);
  const ImVec2 download{b.min.x + 158.0f + tabs_w * 0.75f, b.min.y + 35.0f};
  const ImVec2 installed{b.min.x + 158.0f + tabs_w * 0.25f, b.min.y + 35.0f};
  click(download);
  EXPECT_TRUE(st.download_tab);
  EXPECT_FALSE(st.selected_kit);
  EXPECT_EQ(st.kit_search, "q");
  EXPECT_EQ(st.kit_category, 6u);
  EXPECT_TRUE(st.online_list_asked);
  EXPECT_TRUE(st.kits_pending);  // the online request
  // Clearing the flag and setting the list again plays the part of the answer, so that a second
  // online request would show up as the flag being set anew.
  st.kits_pending = false;
  list({"duo", "quad", "solo"}, {"p1", "p2"});
  click(installed);
  EXPECT_FALSE(st.download_tab);
  click(download);
  EXPECT_TRUE(st.download_tab);
  EXPECT_FALSE(st.kits_pending);  // not asked online again
  // Asking for a list goes through kits_pending and not through a command, so changing tabs leaves
  // the log empty.
  EXPECT_TRUE(commands().empty());
}

TEST_F(KitBrowserTest, DoubleClicksInstallAPackOrLoadAKitAndClose) {
  use_kit("duo");
  list({"duo", "quad"}, {"p1", "p2"});
  st.browser_open = true;
  st.download_tab = true;
  // Marks the online request as already made, so that opening the download tab does not set
  // kits_pending and the check below sees only what the install does.
  st.online_list_asked = true;
  frame(0, 0, false);
  double_click(row_at(1));
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_pack_install");
  EXPECT_EQ(sent[0].args, (Json{{"id", "p2"}, {"wait", false}}));
  EXPECT_TRUE(st.kits_pending);  // the list asked for again, offline
  EXPECT_TRUE(st.browser_open);

  st.kits_pending = false;
  st.download_tab = false;
  list({"duo", "quad"}, {});
  double_click(row_at(1));
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_kit_load");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"kit", (library.path() / "quad").string()}}));
  EXPECT_FALSE(st.browser_open);
  // The load was carried out and not merely recorded: the instance's state now names the new kit.
  EXPECT_EQ(state().kit_id, "quad");
}

TEST_F(KitBrowserTest, AFailedInstallOffersDownloadAndIsNotPolled) {
  use_kit("duo");
  list({"duo"}, {"p1"},
       Json::array({Json{{"id", "p1"}, {"stage", "failed"}, {"error", "checksum mismatch"}, {"bytes", 9}, {"total", 9}}}));
  st.browser_open = true;
  st.download_tab = true;
  st.online_list_asked = true;
  // A time well in the past makes a poll due as far as the clock goes, so only the lack of a
  // running install can hold it back.
  st.kit_list_asked_at = -10.0;
  click(row_at(0));
  EXPECT_EQ(st.selected_kit, "p1");
  EXPECT_FALSE(st.kits_pending);  // nothing runs, so nothing is polled
  // The details' button reads "Download" and works.
  const Rect b = browser();
  // With the browser's corner at 1272, 752 this is the point 1202, 708, on the button at the foot
  // of the details.
  click({b.max.x - 70.0f, b.max.y - 72.0f + 28.0f});
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"id", "p1"}, {"wait", false}}));

  // A running install disables the button and polls.
  st.kits_pending = false;
  list({"duo"}, {"p1"}, Json::array({Json{{"id", "p1"}, {"stage", "downloading"}, {"bytes", 1}, {"total", 9}}}));
  st.kit_list_asked_at = -10.0;
  frame(0, 0, false);
  EXPECT_TRUE(st.kits_pending);
  st.kits_pending = false;
  // Resetting the time to now keeps the frames of the next click inside the polling interval, so
  // the flag stays clear unless the interval is ignored.
  st.kit_list_asked_at = ImGui::GetTime();
  click({b.max.x - 70.0f, b.max.y - 72.0f + 28.0f});
  EXPECT_TRUE(commands().empty());
  EXPECT_FALSE(st.kits_pending);  // asked under 0.5 s ago
}

TEST_F(KitBrowserTest, CloseWorksOverALoadedOrAMissingKitOnly) {
  // With no kit to show beside it the browser fills the whole content area, so its close button is
  // not where browser() would put it.
  const Rect full{{8, 44}, {1272, 752}};
  const ImVec2 close{full.max.x - 36.0f, full.min.y + 13.0f};
  st.kit_list = Json{{"installed", Json::array()}};
  inst.replace_state_text(std::nullopt);
  st.browser_open = true;
  click(close);
  EXPECT_TRUE(st.browser_open);  // nothing else to show
  DruvonState gone;
  // An id without a path describes a kit the state wants but cannot find, which gives the panel a
  // card to return to.
  gone.kit_id = "far-away";
  inst.replace_state_text(gone.to_json());
  st.view_time = -10;
  click(close);
  EXPECT_FALSE(st.browser_open);  // back to the missing kit's card
}

TEST_F(KitBrowserTest, SaveKitSendsTheTrimmedNameAndLandsOnTheStateAsItIsThen) {
  // This sample is part of the state when the save starts. It should be gone from the list of own
  // samples afterwards, because the saved kit contains it.
  Assign mine;
  mine.note = 38;
  mine.file = (library.path() / "duo" / "hit.wav").string();
  DruvonState start;
  start.samples.push_back(mine);
  use_kit("duo", start);
  list({"duo"}, {});
  st.browser_open = true;
  const Rect b = browser();
  const ImVec2 field{b.min.x + 78.0f, b.max.y - 49.0f}, save{b.min.x + 78.0f, b.max.y - 21.0f};
  click(field);
  type("   ");
  click(save);  // blank: disabled
  EXPECT_FALSE(st.save_origin);
  EXPECT_EQ(editor.jobs.running(), 0u);
  click(field);
  // The field still holds the three spaces typed before, so the name is surrounded by blanks on
  // both sides until it is trimmed.
  type(" My Kit ");
  EXPECT_EQ(trim_unicode(st.kit_save_name), "My Kit");
  click(save);
  EXPECT_EQ(st.kit_save_name, "");
  ASSERT_TRUE(st.save_origin);
  // The job is done after this, but accept is still false, so its answer waits while the state is
  // edited below.
  wait_for_jobs();

  // Meanwhile the user edits a pad and assigns another sample.
  DruvonState edited = state();
  edited.pads[36]["level_db"] = -3.0;
  // Same file on another pad: the answer must tell the samples apart by more than their path, or
  // this later one would be dropped too.
  Assign later = mine;
  later.note = 36;
  edited.samples.push_back(later);
  inst.replace_state_text(edited.to_json());
  accept = true;
  frame(0, 0, false);
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "Saved kit My Kit");
  const DruvonState after = state();
  EXPECT_EQ(after.kit_id, "my-kit");
  EXPECT_EQ(after.kit, (library.path() / "user" / "my-kit").string());
  EXPECT_EQ(after.pads.at(36).at("level_db"), -3.0);
  ASSERT_EQ(after.samples.size(), 1u);  // the saved sample is in the kit now; the later one stays
  EXPECT_EQ(after.samples[0].note, 36);
  // The old list lacks the new kit, so it is thrown away to be asked for again.
  EXPECT_FALSE(st.kit_list);

  // A save whose answer finds another kit loaded leaves the state alone.
  accept = false;
  st.kit_list = Json{{"installed", Json::array({Json{{"id", "my-kit"}, {"path", *after.kit}}})}};
  click(field);
  type("Second");
  click(save);
  wait_for_jobs();
  // The kit changes after the save began and before its answer is taken. The answer may then
  // report success but must not touch the state, which is compared as whole text.
  use_kit("quad");
  const auto before = inst.state_text();
  accept = true;
  frame(0, 0, false);
  EXPECT_EQ(editor.status->text, "Saved kit Second");
  EXPECT_EQ(inst.state_text(), before);
}

TEST_F(KitBrowserTest, MissingKitCardStagesAndButtons) {
  MissingKit m;
  m.id = "funk-one";
  m.title = "Funk One";
  m.stage = "downloading";
  // Sizes are shifted by 20 bits, so one MB in the texts is 1048576 bytes, and 3 of 12 give a
  // share of 0.25.
  m.total = 12u << 20;
  m.bytes = 3u << 20;
  auto p = missing_kit_progress(m);
  EXPECT_FLOAT_EQ(p.share, 0.25f);
  EXPECT_EQ(p.size_text, "3 / 12 MB");
  EXPECT_EQ(missing_kit_title(m), "Getting Funk One\xE2\x80\xA6");
  m.total = m.bytes = 0;
  p = missing_kit_progress(m);
  EXPECT_EQ(p.share, 0.0f);
  EXPECT_EQ(p.size_text, "starting");
  // With the total unknown, only the amount received can be shown.
  m.bytes = 5u << 20;
  EXPECT_EQ(missing_kit_progress(m).size_text, "5 MB");
  m.stage = "unpacking";
  EXPECT_EQ(missing_kit_progress(m).share, 1.0f);
  EXPECT_EQ(missing_kit_title(m), "Unpacking Funk One\xE2\x80\xA6");
  m.stage = "verifying";
  EXPECT_EQ(missing_kit_title(m), "Checking Funk One\xE2\x80\xA6");
  m.stage = "failed";
  EXPECT_EQ(missing_kit_title(m), "Couldn't download Funk One. Check your connection.");
  m.starter = true;
  EXPECT_EQ(missing_kit_title(m), "Couldn't download the starter kit. Check your connection.");
  // The starter flag is still set here, yet the title uses the kit's name; the starter wording
  // belongs to the failed stage.
  m.stage = "unavailable";
  EXPECT_EQ(missing_kit_title(m), "Funk One isn't installed on this computer.");

  // Retry and Browse on a failed card, drawn alone in the content area of a 1000 x 600 panel.
  m.stage = "failed";
  m.starter = false;
  const Rect area{{8, 44}, {992, 592}};
  // The area's centre is 500, 318, so X is 270 and Y2 is 384; the buttons are pressed 32 px above
  // Y2.
  const float X = area.centre().x - 230.0f, Y2 = area.centre().y + 66.0f;
  // Hover, press and release take one frame each. The card is drawn directly, since going through
  // the whole panel would derive the missing kit from the state instead of using m.
  const auto card_frames = [&](ImVec2 at) {
    for (const bool down : {false, true, false}) {
      ui.mouse(at.x, at.y, down);
      ui.frame([&] {
        PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
        draw_missing_kit_card(ctx, ImGui::GetWindowDrawList(), st, area, m);
      });
    }
  };
  card_frames({X + 60.0f, Y2 - 32.0f});
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_pack_install");
  EXPECT_EQ(sent[0].args, (Json{{"id", "funk-one"}, {"wait", false}}));
  card_frames({X + 170.0f, Y2 - 32.0f});
  EXPECT_TRUE(st.browser_open);
  st.browser_open = false;
  m.stage = "unavailable";
  // There is nothing to retry for an unavailable kit, so Browse moves to the first button's place,
  // and pressing there must not send an install.
  card_frames({X + 70.0f, Y2 - 32.0f});
  EXPECT_TRUE(st.browser_open);
  EXPECT_TRUE(commands().empty());
}

TEST_F(KitBrowserTest, MixerDragsSendsAndResets) {
  DruvonState muted;
  muted.mics["OH"]["mute"] = 1.0;
  // Starting at the bottom of the range lets a single drag cover all 72 dB, from -60 to 12.
  muted.mics["Close"]["level_db"] = -60.0;
  use_kit("duo", muted);
  frame(0, 0, false);
  ASSERT_TRUE(st.view_kit);
  ASSERT_EQ(st.view_kit->mics.size(), 2u);
  // Two columns over the left column's inner width; the level knob of column 0.
  const float W = rect.width() - 16.0f, left_w = std::clamp(0.4f * W, 380.0f, 600.0f);
  // For this panel T is 612, B is 752 and C is 644. The knob size s is limited to 38 by its cap,
  // as 0.3 * w is about 73 and the free height 44, so the first level knob is centred near 89,
  // 689.
  const float T = 44.0f + (rect.height() - 52.0f) - 398.0f + 8.0f + 250.0f, B = rect.height() - 8.0f;
  const float L = 16.0f, w = (left_w - 16.0f) / 2.0f, C = T + 32.0f;
  const float s = std::max(std::min({0.3f * w, 38.0f, (B - 6.0f - C) - 58.0f}), 22.0f);
  const ImVec2 level0{L + 0.3f * w, C + 26.0f + s / 2.0f};

  // 190 px up take -60 dB to the top of the range; every send carries one drag serial and the
  // sends come at least 0.033 s apart, the last one being the final value.
  frame(level0.x, level0.y, false);
  frame(level0.x, level0.y, true);
  std::vector<double> send_times;
  std::vector<RunCommand> sent;
  for (int i = 1; i <= 12; ++i) {
    frame(level0.x, level0.y - 190.0f * static_cast<float>(i) / 12.0f, true);
    for (RunCommand& c : commands()) {
      send_times.push_back(ImGui::GetTime());
      sent.push_back(std::move(c));
    }
  }
  // The release can send the final value at once, so its commands are kept out of send_times and
  // are not held to the minimum spacing.
  frame(level0.x, level0.y - 190.0f, false);
  for (RunCommand& c : commands()) sent.push_back(std::move(c));
  ASSERT_GE(sent.size(), 2u);
  for (std::size_t i = 1; i < send_times.size(); ++i) EXPECT_GE(send_times[i] - send_times[i - 1], 0.033 - 1e-6);
  const std::string serial = sent[0].args.at("gesture").get<std::string>();
  EXPECT_EQ(serial.rfind("ui-", 0), 0u);
  for (const RunCommand& c : sent) {
    EXPECT_EQ(c.name, "druvon_mic_set");
    EXPECT_EQ(c.args.at("mic"), "Close");
    EXPECT_EQ(c.args.at("gesture"), serial);
  }
  EXPECT_DOUBLE_EQ(sent.back().args.at("level_db").get<double>(), 12.0);
  EXPECT_DOUBLE_EQ(state().mics.at("Close").at("level_db"), 12.0);

  // A double-click sends the kit's own value without a gesture: -6 dB for the room mic of the
  // quad kit, whose third column it is.
  use_kit("quad");
  frame(0, 0, false);
  const float w4 = (left_w - 16.0f) / 4.0f;
  // With four columns the width decides: 0.3 * 122.4 gives knobs of 36.72 px, so their centres lie
  // slightly higher than in the duo kit.
  const float s4 = std::max(std::min({0.3f * w4, 38.0f, (B - 6.0f - C) - 58.0f}), 22.0f);
  double_click({L + 2.0f * w4 + 0.3f * w4, C + 26.0f + s4 / 2.0f});
  sent = commands();
  ASSERT_FALSE(sent.empty());
  // Only the last command is compared, as the presses may send something of their own. The exact
  // match also proves that no gesture is attached.
  EXPECT_EQ(sent.back().args, (Json{{"track", "plugin"}, {"mic", "Room"}, {"level_db", -6.0}}));
  double_click({L + 2.0f * w4 + 0.72f * w4, C + 26.0f + s4 / 2.0f});
  sent = commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().args, (Json{{"track", "plugin"}, {"mic", "Room"}, {"pan", 0.25}}));

  // "M" on the muted overhead unmutes it; on the playing close mic it mutes.
  use_kit("duo", muted);
  frame(0, 0, false);
  click({L + 2.0f * w - 19.0f, C + 8.0f});
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  // Mute is stored as a number in the state but sent as a boolean.
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"mic", "OH"}, {"mute", false}}));
  click({L + w - 19.0f, C + 8.0f});
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"mic", "Close"}, {"mute", true}}));
}

TEST_F(KitBrowserTest, DrawsEverySectionAtOddSizes) {
  const std::vector<Rect> rects = {{{0, 0}, {1280, 778}}, {{0, 0}, {776, 600}}, {{0, 0}, {775, 600}},
                                   {{0, 0}, {900, 260}},  {{3, 5}, {121, 77}},  {{0, 0}, {1, 1}}};
  // Forty rows overflow the list, and every seventh name has 80 letters, so both scrolling and the
  // shortening of long names are exercised.
  Json many = Json::array();
  for (int i = 0; i < 40; ++i)
    many.push_back(Json{{"id", "k" + std::to_string(i)},
                        {"name", std::string(i % 7 == 0 ? 80 : 6, 'x')},
                        {"category", i % 2 ? "lofi" : "acoustic"},
                        {"tags", {"a", "b"}},
                        {"pads", i}});
  st.kit_list = Json{{"installed", many},
                     {"downloadable", many},
                     {"installing", {Json{{"id", "k1"}, {"bytes", 1}, {"total", 2}},
                                     Json{{"id", "k2"}, {"stage", "failed"}, {"error", "no"}}}}};
  // Entry k1 counts as a running install, which would otherwise make the browser poll and ask for
  // a new list.
  st.kits_pending = true;  // keep the list as it is
  // Kits with four, two and one mics, then no state at all, then a kit that is missing. Each is
  // drawn with both tabs and with the browser open and closed, at all six sizes.
  for (const char* kit : {"quad", "duo", "solo", "", "funk-one"}) {
    if (std::string(kit) == "funk-one") {
      DruvonState gone;
      gone.kit_id = kit;
      inst.replace_state_text(gone.to_json());
    } else if (*kit) {
      use_kit(kit);
    } else {
      inst.replace_state_text(std::nullopt);
    }
    for (const bool tab : {false, true})
      for (const bool open : {false, true}) {
        st.view_time = -10;
        st.browser_open = open;
        st.download_tab = tab;
        // Far past the end of the list, so the drawing has to cope with a scroll position left
        // over from a longer one. It is set again for each combination, as is the selection.
        st.kit_scroll = 1e6f;
        st.selected_kit = "k3";
        frames_at(rects);
      }
  }
  // Drawing without any press must never send a command, whatever the size or state.
  EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace hm
