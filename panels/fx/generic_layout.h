#pragma once
// Where the generic effect panel puts things: knob captions and centres, the option labels of
// enum parameters, the enum and toggle rows and the display well. Pure functions of the
// catalog rows and the card's inner rect.
#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The rows shown as knobs: every unit but "enum" and "bool", in catalog order.
std::vector<const ParamSpec*> knob_param_rows(std::span<const ParamSpec> params);
// [any-thread] `attack_ms` -> "ATTACK", `drive_db` -> "DRIVE", `decay_s` -> "DECAY".
std::string knob_caption(std::string_view name);
// [any-thread] The name in upper case.
std::string upper_name(std::string_view name);

struct GenericEnumRow {
  const ParamSpec* spec = nullptr;
  float y = 0;
  std::vector<std::string> labels;  // one per value: a segment picker; otherwise a numeric field
  bool segments = false;
  Rect control;                     // the picker's or the field's rect
};

struct GenericToggle {
  const ParamSpec* spec = nullptr;
  Rect rect;
};

struct GenericLayout {
  float knob_size = 32;
  float column = 0;                 // knob column width
  std::vector<ImVec2> knob_centres;  // one per knob row that fits, in order
  std::vector<GenericEnumRow> enums;
  float rows_end = 0;               // y where the enum rows stopped
  std::vector<GenericToggle> toggles;  // those that fit; empty when the toggle row does not
  std::optional<Rect> well;
};

// [any-thread] The layout inside the card's inner rect.
GenericLayout generic_layout(std::span<const ParamSpec> params, const Rect& inner);

}  // namespace hm
