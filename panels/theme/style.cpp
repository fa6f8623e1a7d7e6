/*
 * Fills an ImGui style with the palette's colours and the editor's spacing, rounding and border
 * sizes.
 */
#include "panels/theme/style.h"

#include <imgui.h>

#include "panels/theme/palette.h"

namespace hm {
namespace {

// Palette colours are premultiplied, while ImGui styles hold straight-alpha floats, so the value
// passes through the packed form.
ImVec4 col(Rgba c) { return ImGui::ColorConvertU32ToFloat4(to_im_color(c)); }

}  // namespace

void apply_editor_style(ImGuiStyle& style) {
  // Comes first because it writes the whole colour table; entries not set below keep ImGui's dark
  // values.
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = col(palette::text);
  c[ImGuiCol_TextDisabled] = col(palette::text_dim);
  c[ImGuiCol_WindowBg] = col(palette::panel_fill);
  // Transparent, so a child region shows the fill of the window behind it.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = col(palette::card);
  c[ImGuiCol_Border] = col(palette::window_stroke);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = col(palette::field);
  c[ImGuiCol_FrameBgHovered] = col(palette::grid);
  // The same as the resting colour, so an active field drops its hover shade.
  c[ImGuiCol_FrameBgActive] = col(palette::field);
  c[ImGuiCol_Button] = col(palette::button);
  c[ImGuiCol_ButtonHovered] = col(palette::button_hover);
  c[ImGuiCol_ButtonActive] = col(palette::pressed);
  c[ImGuiCol_Header] = col(palette::button_hover);
  c[ImGuiCol_HeaderHovered] = col(palette::button_hover);
  c[ImGuiCol_HeaderActive] = col(palette::pressed);
  c[ImGuiCol_Separator] = col(palette::stroke);
  c[ImGuiCol_SeparatorHovered] = col(palette::window_stroke);
  c[ImGuiCol_SeparatorActive] = col(palette::amber);
  c[ImGuiCol_ScrollbarBg] = col(palette::field);
  c[ImGuiCol_ScrollbarGrab] = col(palette::button);
  c[ImGuiCol_ScrollbarGrabHovered] = col(palette::button_hover);
  c[ImGuiCol_ScrollbarGrabActive] = col(palette::pressed);
  c[ImGuiCol_CheckMark] = col(palette::amber);
  c[ImGuiCol_SliderGrab] = col(palette::text_dim);
  c[ImGuiCol_SliderGrabActive] = col(palette::white);
  c[ImGuiCol_TextSelectedBg] = col(palette::selection);
  c[ImGuiCol_NavHighlight] = col(palette::amber);
  // Black at about 55 percent, which darkens what lies behind a modal window.
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 140.0f / 255.0f);

  // These sizes are in points and do not include the display scale; fonts follow the same
  // convention, being scaled back after baking.
  style.WindowRounding = 0.0f;  // the root window is the panel itself
  style.ChildRounding = 5.0f;
  style.PopupRounding = 5.0f;
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.ScrollbarRounding = 3.0f;
  style.TabRounding = 3.0f;
  style.WindowBorderSize = 0.0f;
  // Popups get an outline in the Border colour, while windows and frames are set apart by their
  // fill alone.
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 0.0f;
  style.ItemSpacing = ImVec2(6.0f, 4.0f);
  style.ItemInnerSpacing = ImVec2(6.0f, 4.0f);
  style.FramePadding = ImVec2(8.0f, 3.0f);
  style.WindowPadding = ImVec2(8.0f, 8.0f);
  style.ScrollbarSize = 7.0f;
  style.GrabMinSize = 8.0f;
  style.AntiAliasedLines = true;
  style.AntiAliasedFill = true;
}

}  // namespace hm
