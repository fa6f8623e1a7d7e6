// The trigger-key card: which incoming key or pad plays which chord, as two octaves of keys
// from `base_note` or as the 4 x 4 pad map, with the layout switch, the outside-notes choice and
// the octave buttons in its title row.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/harlune/theory.h"
#include "engine/util/numerics.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/kit/fit_text.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

// Indexed by semitone within an octave starting at C. Each table numbers its own keys from the
// left and has -1 at the other colour, so exactly one of the two is non-negative at each semitone.
constexpr int kWhiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr int kBlackIndex[12] = {-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
constexpr Rgba kLitWhite = rgb(0x8BC3D1), kLitBlack = rgb(0x745FA1);

// Needs a note of 0 or more: the remainder of a negative number is negative and would index before
// the table.
bool is_black(int note) { return kBlackIndex[note % 12] >= 0; }

// Whether the key sounds: held on the device, or the slot the mouse audition plays.
bool key_lit(int note, const HarlunePanelState& state, const std::array<bool, 128>& trigger_keys) {
  if (note >= 0 && note < 128 && trigger_keys[static_cast<std::size_t>(note)]) return true;
  const AuditionState& a = state.audition;
  return a.running && a.slot < state.view.slots.size() && state.view.slots[a.slot].trigger_note == note;
}

void keyboard(PanelCtx& ctx, ImDrawList* ui, const Rect& in, std::string_view track, HarlunePanelState& state,
              const std::array<bool, 128>& trigger_keys, bool compact) {
  const TriggerKeyboard kb = trigger_keyboard(in, state.view.base_note, compact);
  // A card too small to hold keys stops here, before any key takes the pointer.
  if (kb.whites.empty() || kb.u <= 0.0f || kb.bottom <= kb.top) return;
  const float h = kb.bottom - kb.top;
  // Gives null for a key without a slot, and also for a slot the current view doesn't fill. Such a
  // key is still drawn, only without its chord label.
  const auto slot_view = [&](int note) -> const SlotView* {
    const auto slot = trigger_key_slot(note, state.view.base_note);
    return slot && *slot < state.view.slots.size() ? &state.view.slots[*slot] : nullptr;
  };
  // Black keys lie over the white ones: they take the pointer first.
  std::vector<Response> black_hits;
  // One response is stored per black key in the order of kb.blacks, since the drawing loop further
  // down finds them again by index. The rect here and the one drawn there must stay the same.
  for (const auto& [note, x] : kb.blacks) {
    const Rect key{{x - 0.31f * kb.u, kb.top}, {x + 0.31f * kb.u, kb.top + kb.black_height}};
    black_hits.push_back(interact(key.min, key.max, widget_id("hrl_bkey", kHarluneScope, std::to_string(note))));
  }
  for (std::size_t j = 0; j < kb.whites.size(); ++j) {
    const int note = kb.whites[j];
    const float x = in.min.x + static_cast<float>(j) * kb.u;
    // Each white key ends 1 px early, which leaves the gap between neighbours.
    const Rect key{{x, kb.top}, {x + kb.u - 1.0f, kb.bottom}};
    const Response r = interact(key.min, key.max, widget_id("hrl_key", kHarluneScope, std::to_string(note)));
    const bool first = note - state.view.base_note < 12;
    const bool lit = key_lit(note, state, trigger_keys);
    ui->AddRectFilled(key.min, key.max, im(lit ? kLitWhite : first ? rgb(0xD4D7DC) : rgb(0xC4C8CE)), 3.0f,
                      ImDrawFlags_RoundCornersBottom);
    if (const auto slot = trigger_key_slot(note, state.view.base_note)) {
      // Called for each key on each pass, held or not, with the key's own id, so the audition gets
      // the released state as well as the press.
      press_audition(ctx, r.held, track, state.audition, *slot, r.id);
      if (const SlotView* v = slot_view(note)) {
        const float cx = x + (kb.u - 1.0f) * 0.5f;
        fit_text(ui, {cx, kb.bottom - 30.0f}, FitAnchor::Centre, v->symbol, 11.0f, 7.5f, kb.u - 4.0f, rgb(0x1A1C20));
        // Both octaves count from 1 to 7: slot 0 shows 1, and slot 9, the third white key of the
        // second octave, shows 3.
        spaced_label(ui, {cx, kb.bottom - 14.0f}, kCentre, std::to_string(*slot % 7 + 1),
                     first ? rgb(0x3A6F80) : rgb(0x555A63));
        hover_text(r, v->symbol + "  \xC2\xB7  " + v->numeral + "\nKey " + fixed_note_name(note) +
                          ". Click and hold to hear it through the track's instrument.");
      }
    }
    // A multiple of 12 is a C, so only the C keys carry their note name, and only outside the
    // compact layout.
    if (!compact && note % 12 == 0)
      family_text(ui, FontFamily::proportional, {x + 3.0f, kb.top + 7.0f + 0.58f * h}, kLeftCentre,
                  fixed_note_name(note), 8.0f, rgb(0x60646B));
  }
  for (std::size_t k = 0; k < kb.blacks.size(); ++k) {
    const auto [note, x] = kb.blacks[k];
    const Response& r = black_hits[k];
    const bool lit = key_lit(note, state, trigger_keys);
    ui->AddRectFilled({x - 0.31f * kb.u, kb.top}, {x + 0.31f * kb.u, kb.top + kb.black_height},
                      im(lit ? kLitBlack : rgb(0x1C1D21)), 2.0f, ImDrawFlags_RoundCornersBottom);
    const auto slot = trigger_key_slot(note, state.view.base_note);
    if (!slot) continue;
    press_audition(ctx, r.held, track, state.audition, *slot, r.id);
    const SlotView* v = slot_view(note);
    // The chord label of a black key goes into the strip above the keyboard. That leaves a box 16
    // px high, or 12 in the compact layout.
    if (!v || kb.top - 3.0f <= in.min.y + 1.0f) continue;
    float bw = std::min(1.3f * kb.u, 2.0f * kb.u - 4.0f);
    // Two black keys can be just one white key apart, so narrow keys get a tighter box. At a key
    // width of 40 the box shrinks from 52 to 38 px, leaving 2 px between neighbours.
    if (kb.u < 50.0f) bw = std::min(bw, kb.u - 2.0f);
    const Rect box{{x - bw * 0.5f, in.min.y + 1.0f}, {x + bw * 0.5f, kb.top - 3.0f}};
    ui->AddRectFilled(box.min, box.max, im(lit ? rgb(0x625586) : rgb(0x343143)), 3.0f);
    fit_text(ui, box.centre(), FitAnchor::Centre, v->symbol, 10.0f, 7.0f, bw - 4.0f, harlune_color::bright);
    hover_text(r, v->symbol + "  \xC2\xB7  " + v->numeral + "\nKey " + fixed_note_name(note) +
                      ". Click and hold to hear it through the track's instrument.");
  }
  if (!compact) {
    // Any twelve notes in a row hold seven white keys, so the line after the seventh marks where
    // the second octave starts.
    const float sx = in.min.x + 7.0f * kb.u;
    ui->AddLine({sx, kb.top}, {sx, kb.bottom}, im(with_alpha(rgb(0x377D8C), 178.0f / 255.0f)), 1.5f);
  }
}

// Only draws: pads light up from the device or from the glow but take no clicks. The 12 px taken
// off each side are the three 4 px gaps between four pads.
void pad_map(ImDrawList* ui, const Rect& in, const HarlunePanelState& state, const std::array<bool, 128>& trigger_keys) {
  const float cw = (in.width() - 12.0f) / 4.0f, ch = (in.height() - 12.0f) / 4.0f;
  if (cw <= 0.0f || ch <= 0.0f) return;
  for (std::size_t i = 0; i < 16; ++i) {
    const float x = in.min.x + static_cast<float>(i % 4) * (cw + 4.0f);
    // The rows are turned over because y grows downwards: pad 0 lies bottom left and pad 12 top
    // left.
    const float y = in.min.y + static_cast<float>(3 - i / 4) * (ch + 4.0f);
    const std::size_t slot = trigger_pad_slot(i);
    // Pad i listens to note 36 + i, so the index runs from 36 to 51 and stays inside the 128 keys.
    // The slot is checked before `glow` is read.
    const bool lit = trigger_keys[36 + i] || (slot < kHarluneSlots && state.glow[slot] > 0.5f);
    ui->AddRectFilled({x, y}, {x + cw, y + ch}, im(lit ? rgb(0x407E8C) : rgb(0x2A2E33)), 3.0f);
    ui->AddRect({x, y}, {x + cw, y + ch}, im(harlune_color::outline), 3.0f, 0, 1.0f);
    if (slot < state.view.slots.size())
      fit_text(ui, {x + cw * 0.5f, y + ch * 0.5f}, FitAnchor::Centre, state.view.slots[slot].symbol, 12.0f, 9.0f,
               cw - 8.0f, harlune_color::bright);
    family_text(ui, FontFamily::proportional, {x + 5.0f, y + 8.0f}, kLeftCentre, fixed_note_name(36 + static_cast<int>(i)),
                8.5f, harlune_color::label);
  }
}

}  // namespace

// Numbers the 24 keys from `base_note`: white keys take slots 0 to 13, black keys 14 to 23, five
// for each octave. With a base of 48, note 49 gives 14, note 62 is 14 semitones up and gives 1 + 7
// = 8, and note 61 gives 0 + 19 = 19. Notes outside the two octaves have no slot.
std::optional<std::size_t> trigger_key_slot(int note, int base_note) {
  const int d = note - base_note;
  if (d < 0 || d > 23) return std::nullopt;
  const int p = d % 12;
  if (kWhiteIndex[p] >= 0) return static_cast<std::size_t>(kWhiteIndex[p] + (d < 12 ? 0 : 7));
  return static_cast<std::size_t>(kBlackIndex[p] + (d < 12 ? 14 : 19));
}

// Pads 0 to 6 take the first seven slots, pads 7 to 11 take slots 14 to 18, which on the keyboard
// are the black keys of the first octave, and pads 12 to 15 take slots 7 to 10. No slot appears
// twice.
std::size_t trigger_pad_slot(std::size_t pad) {
  if (pad <= 6) return pad;
  if (pad <= 11) return pad + 7;
  return pad - 5;
}

// Returns the new base note, or the old one when there is nowhere to go. Up, 48 gives 60 and 90
// stops at 96; down, 5 stops at 0 and 100 gives 88.
int harlune_octave_step(int base_note, int direction) {
  // The catalog lets base_note reach 104 while the buttons stop at 96: from 97 up "+" leaves the
  // value alone instead of pulling it down.
  if (direction > 0) return base_note > 96 ? base_note : std::min(base_note + 12, 96);
  return std::clamp(base_note - 12, 0, 96);
}

bool trigger_title_controls(float card_width, bool compact) { return !compact || card_width > 560.0f; }

// Works out the geometry without drawing. Any 24 notes in a row hold 14 white keys, so `u`, the
// width of one, is a fourteenth of the inner width.
TriggerKeyboard trigger_keyboard(const Rect& inner, int base_note, bool compact) {
  TriggerKeyboard kb;
  kb.top = inner.min.y + (compact ? 16.0f : 20.0f);
  kb.bottom = inner.max.y;
  for (int note = base_note; note <= base_note + 23; ++note)
    if (!is_black(note)) kb.whites.push_back(note);
  if (kb.whites.empty()) return kb;
  kb.u = inner.width() / static_cast<float>(kb.whites.size());
  const float h = kb.bottom - kb.top;
  // Black keys take 56% of the height but leave 40 px free below for the labels on the white keys,
  // and never drop under 30%. A height of 200 gives 112, 80 gives 40, and 50 gives 15.
  kb.black_height = std::max(0.3f * h, std::min(0.56f * h, h - 40.0f));
  int whites_below = 0;
  for (int note = base_note; note <= base_note + 23; ++note) {
    if (!is_black(note)) {
      ++whites_below;
      continue;
    }
    // A black key is centred on the edge after the white keys counted so far. The half pixel moves
    // it to the middle of the 1 px gap that the keyboard leaves there.
    kb.blacks.emplace_back(note, inner.min.x + static_cast<float>(whites_below) * kb.u - 0.5f);
  }
  return kb;
}

void trigger_key_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                      HarlunePanelState& state, const std::array<bool, 128>& trigger_keys, bool compact) {
  const KeyMapView& v = state.view;
  const std::string title = v.pads_layout ? std::string("PADS  \xC2\xB7  16 FROM C1")
                                          : "KEYS  \xC2\xB7  " + fixed_note_name(v.base_note) + "\xE2\x80\x93" +
                                                fixed_note_name(v.base_note + 23);
  const Rect in = titled_card(ui, rect, title, harlune_color::teal);
  const float cx1 = rect.max.x, cy0 = rect.min.y;
  if (trigger_title_controls(rect.width(), compact)) {
    static constexpr std::array<std::string_view, 2> layouts = {"Keys", "Pads"};
    param_segments(ctx, {{cx1 - 108.0f, cy0 + 4.0f}, {cx1 - 8.0f, cy0 + 21.0f}}, "layout", layouts,
                   harlune_color::teal);
    static constexpr std::array<std::string_view, 3> outside = {"Others: ignored", "Others: pass", "Others: in key"};
    const auto chosen = static_cast<std::size_t>(std::clamp(round_to<int>(ctx.param_value("outside")), 0, 2));
    if (const auto picked = dropdown({{cx1 - 232.0f, cy0 + 4.0f}, {cx1 - 114.0f, cy0 + 21.0f}},
                                     widget_id("hrl_outside", kHarluneScope, ""), outside, chosen))
      ctx.set_params_json(Json{{"outside", *picked}});
    // Only the keyboard follows `base_note`; the pad map is tied to note 36, so it gets no octave
    // buttons.
    if (!v.pads_layout) {
      static constexpr std::array<std::string_view, 2> signs = {"\xE2\x88\x92", "+"};
      for (int i = 0; i < 2; ++i) {
        const float bx = cx1 - 282.0f + 22.0f * static_cast<float>(i);
        const Rect b{{bx, cy0 + 4.0f}, {bx + 20.0f, cy0 + 21.0f}};
        const Response r = interact(b.min, b.max, widget_id("hrl_oct", kHarluneScope, i == 0 ? "0" : "1"));
        chip_button(b, r, signs[static_cast<std::size_t>(i)], false, harlune_color::teal);
        hover_text(r, "Move the trigger keys an octave");
        if (r.clicked)
          if (const int to = harlune_octave_step(v.base_note, i == 0 ? -1 : 1); to != v.base_note)
            ctx.set_params_json(Json{{"base_note", to}});
      }
    }
  }
  // The title row comes first, so its controls work even when the card has no room for keys or
  // pads.
  if (in.width() <= 0.0f || in.height() <= 0.0f) return;
  if (v.pads_layout) pad_map(ui, in, state, trigger_keys);
  else keyboard(ctx, ui, in, track, state, trigger_keys, compact);
}

}  // namespace hm
