// The effect panels' state: one slot per panel type, made on first use and kept.
#include "panels/kit/effect_panel.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

struct GlowState {
  float glow = 0.0f;
};
struct CountState {
  int count = 7;
};

TEST(EffectPanelState, EachPanelTypeHasOneSlotMadeOnFirstUseAndKept) {
  EffectPanelState state;
  EXPECT_EQ(state.find_panel_state<GlowState>(), nullptr);
  GlowState& glow = state.panel_state<GlowState>();
  EXPECT_EQ(glow.glow, 0.0f);
  glow.glow = 0.5f;
  EXPECT_EQ(state.panel_state<CountState>().count, 7);  // a second type: a slot of its own
  EXPECT_EQ(&state.panel_state<GlowState>(), &glow);   // not remade, not moved
  EXPECT_EQ(state.find_panel_state<GlowState>(), &glow);
  EXPECT_EQ(state.panel_state<GlowState>().glow, 0.5f);
  // Another editor's record has its own.
  EffectPanelState other;
  EXPECT_EQ(other.find_panel_state<GlowState>(), nullptr);
  EXPECT_EQ(other.panel_state<GlowState>().glow, 0.0f);
}

}  // namespace
}  // namespace hm
