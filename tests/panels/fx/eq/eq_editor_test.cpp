// The EQ in a whole editor: Delete and Backspace remove the band picked on the graph, but
// only while no text field takes the keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clap-plugins/gui/offscreen_editor.h"
#include "panels/fx/eq/eq_view.h"

namespace hm {
namespace {

class EqEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    shot_ = OffscreenEditor::open("eq", error);
    if (!shot_) GTEST_SKIP() << "no offscreen OpenGL: " << error;
    for (const auto& [name, v] : {std::pair{"b1_on", 1.0}, {"b1_freq", 1000.0}, {"b1_gain", 3.0}, {"b2_on", 1.0},
                                  {"b2_freq", 5000.0}, {"b2_gain", -3.0}})
      shot_->link->set_param(name, v);
    frame({});
  }
  double value(std::string_view name) const { return shot_->link->param_map().at(std::string(name)); }
  void frame(std::vector<InputEvent> events) {
    shot_->editor->pending_events = std::move(events);
    shot_->frame(1040, 640, 1.0);
  }
  void click(ImVec2 p) {
    frame({InputEvent::moved(p.x, p.y), InputEvent::press(p.x, p.y, PointerButton::primary, true)});
    frame({InputEvent::press(p.x, p.y, PointerButton::primary, false)});
  }
  // Band i's handle in the effect panel's rect (the editor less its footer).
  ImVec2 handle(std::size_t i) const {
    return eq_handle_point(eq_layout({{0, 0}, {1040, 618}}, 12.0f), read_eq_band(shot_->link->param_map(), i), 1.0);
  }
  // A key pressed and let go while the pointer rests on the graph.
  void key_on_graph(KeyCode key, ImVec2 at) {
    frame({InputEvent::moved(at.x, at.y), InputEvent::key_event(key, true)});
    frame({InputEvent::key_event(key, false)});
  }

  std::unique_ptr<OffscreenEditor> shot_;
};

TEST_F(EqEditor, DeleteAndBackspaceRemoveThePickedBandUnlessATextFieldHasTheKeys) {
  const ImVec2 first = handle(0), second = handle(1);
  click(first);
  key_on_graph(KeyCode::del, first);
  EXPECT_EQ(value("b1_on"), 0.0);
  EXPECT_EQ(value("b2_on"), 1.0);

  // Band 2 picked, then its FREQ field opened for typing: Backspace edits the text.
  click(second);
  const EqLayout l = eq_layout({{0, 0}, {1040, 618}}, 12.0f);
  const ImVec2 freq{l.graph.min.x + 12.0f + 30.0f + 110.0f + 30.0f, l.strip.min.y + 8.0f + 12.0f + 9.0f};
  click(freq);
  click(freq);  // a double click types into the field
  key_on_graph(KeyCode::backspace, second);
  EXPECT_EQ(value("b2_on"), 1.0);

  frame({InputEvent::key_event(KeyCode::escape, true)});
  frame({InputEvent::key_event(KeyCode::escape, false)});
  key_on_graph(KeyCode::backspace, second);
  EXPECT_EQ(value("b2_on"), 0.0);
}

}  // namespace
}  // namespace hm
