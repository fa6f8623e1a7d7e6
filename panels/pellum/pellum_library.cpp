// The library behind the picker: the listing job, the SFZ import (file pick, job, message and
// load of the new instrument) and the screen of an empty library.
#include <algorithm>

#include "panels/pellum/pellum_panel.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// The first imported instrument's name, its count of ignored opcodes and its folder.
struct ImportSummary {
  // Stands in the status message when the reply names no instrument.
  std::string name = "SFZ";
  std::size_t ignored = 0;
  // Stays empty when the reply gives no folder, in which case nothing is loaded after the import.
  std::optional<std::string> path;
};

// Checks the type of each value before reading it, because the JSON library throws on a mismatch.
// A reply of another shape yields the defaults collected so far.
ImportSummary import_summary(const Json& reply) {
  ImportSummary s;
  if (!reply.is_object()) return s;
  auto imported = reply.find("imported");
  if (imported == reply.end() || !imported->is_array() || imported->empty()) return s;
  const Json& e = imported->front();
  if (!e.is_object()) return s;
  if (auto it = e.find("name"); it != e.end() && it->is_string()) s.name = it->get<std::string>();
  if (auto it = e.find("path"); it != e.end() && it->is_string()) s.path = it->get<std::string>();
  // Counts the entries of the ignored object, not their values: three differently named opcodes
  // give 3.
  if (auto report = e.find("report"); report != e.end() && report->is_object())
    if (auto ignored = report->find("ignored"); ignored != report->end() && ignored->is_object()) s.ignored = ignored->size();
  return s;
}

}  // namespace

// The flag holds back further requests until take_library_replies sees the answer; without it the
// panel would start a listing on each frame.
void request_library_listing(PanelCtx& ctx, PellumPanelState& state) {
  state.list_requested = true;
  ctx.run_command_async(kPellumListJob, "sampled_instruments", Json::object());
}

// Opens the file dialog and returns. The chosen path arrives later under kPellumSfzPick, where
// take_library_replies starts the import.
void prompt_sfz_import(PanelCtx& ctx, bool importing) {
  if (importing) return;
  static constexpr std::string_view kSfz[] = {"sfz"};
  ctx.request_file_pick(kPellumSfzPick, "Import an SFZ instrument", "SFZ", kSfz);
}

// Polled once a frame, before the panel decides whether to request a listing. A file pick leads to
// the import job, and its result to a message, a load and a fresh listing.
void take_library_replies(PanelCtx& ctx, PellumPanelState& state, std::string_view track) {
  if (auto list = ctx.take_job_result(kPellumListJob); list && !list->is_not_handled()) {
    state.list_requested = false;
    // A failed listing is stored as an empty list, not as none, so it isn't requested again on the
    // next frame.
    state.installed = list->is_error() ? std::vector<InstalledInstrument>{} : parse_installed_list(list->json());
  }
  if (auto pick = ctx.take_job_result(kPellumSfzPick); pick && pick->is_value()) {
    // Blocks a second import from the picker or the button until the job's result arrives.
    state.importing = true;
    ctx.editor.status = StatusLine{"Importing SFZ\xE2\x80\xA6", false, ctx.now};
    ctx.run_command_async(kPellumImportJob, "sampled_import_sfz", Json{{"path", pick->json()}});
  }
  auto done = ctx.take_job_result(kPellumImportJob);
  if (!done || done->is_not_handled()) return;
  state.importing = false;
  if (done->is_error()) {
    ctx.set_status(done->error_text());
  } else {
    const ImportSummary s = import_summary(done->json());
    ctx.editor.status = StatusLine{"Imported " + s.name + " (" + std::to_string(s.ignored) +
                                       " opcodes not used; sfz-import.json in its folder lists them)",
                                   false, ctx.now};
    // Runs after the message is set and loads the new instrument onto the track by its folder.
    if (s.path) ctx.run_command_sync("sampled_load", Json{{"track", std::string(track)}, {"instrument", *s.path}});
  }
  // Done after a failure as well as a success. With the list gone, the panel requests a new one
  // later in the same frame unless a listing is still pending.
  state.installed.reset();
}

// Drawn below the header when the listing came back empty and no instrument is set to load.
void draw_empty_library(PanelCtx& ctx, ImDrawList* dl, PellumPanelState& state, const Rect& rect) {
  const float cx = rect.centre().x, cy = rect.centre().y + 20.0f;
  weighted_text(dl, {cx, cy - 62}, kCentre, "No instruments installed yet", 20.0f, 600.0f, pellum::light);
  family_text(dl, FontFamily::proportional, {cx, cy - 30}, kCentre,
              "Pellum plays sampled instruments: SFZ libraries, and instruments recorded with Quorvane Capture.", 13.0f,
              pellum::secondary);
  // A button 200 by 34 points, centred 14 below cy; the lines under it are placed from its lower
  // edge.
  const Rect button{{cx - 100, cy + 14 - 17}, {cx + 100, cy + 14 + 17}};
  const Response r = interact(button.min, button.max, widget_id("sm_empty_import", "plugin", ""));
  dl->AddRectFilled(button.min, button.max, im(r.hovered ? rgb(0x532C15) : rgb(0x1A1715)), 3.0f);
  dl->AddRect({button.min.x + 0.5f, button.min.y + 0.5f}, {button.max.x - 0.5f, button.max.y - 0.5f}, im(pellum::accent),
              3.0f, 0, 1.0f);
  weighted_text(dl, button.centre(), kCentre, state.importing ? "Importing\xE2\x80\xA6" : kImportSfzChoice, 13.0f, 600.0f,
                pellum::light);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // The button stays clickable during an import, and the call itself ignores the click.
  if (r.clicked) prompt_sfz_import(ctx, state.importing);
  hover_text(r, "Pick an .sfz file: its samples stay where they are, and the instrument shows up here and in Quorvane");
  family_text(dl, FontFamily::proportional, {cx, button.max.y + 22}, kCentre,
              "Hundreds of free SFZ instruments are out there, from grand pianos to upright basses.", 11.5f, pellum::quiet);
  link_label({cx, button.max.y + 50}, kCentre, "Record your own instrument with Quorvane Capture \xE2\x86\x97",
             std::string(kPellumCaptureSite) + std::string(kPellumCapturePath), pellum::secondary, pellum::accent,
             "sm_capture");
}

}  // namespace hm
