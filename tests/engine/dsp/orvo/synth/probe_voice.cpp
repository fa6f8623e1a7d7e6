/*
 * Instantiates the synth template for the counting voice and gives tests two helpers: one returns
 * a prepared synth, the other plays a single block.
 */
#include "tests/engine/dsp/orvo/synth/probe_voice.h"

#include "engine/dsp/orvo/synth/synth_control_impl.h"
#include "engine/dsp/orvo/synth/synth_notes_impl.h"

namespace hm {

template class OrvoSynthT<ProbeVoice>;

std::unique_ptr<ProbeSynth> make_probe_synth(const ParamMap& edits, float rate) {
  auto s = std::make_unique<ProbeSynth>();
  s->prepare(rate, 1024);
  s->apply_params(edits);
  return s;
}

std::vector<float> run_block(ProbeSynth& s, std::vector<NoteEvent> events, std::size_t n,
                             std::vector<float>* right, ProcessContext ctx) {
  // Prefilled with 7, so output that was added to the buffer instead of replacing it shows up.
  std::vector<float> l(n, 7.0f), r(n, 7.0f);
  ctx.events = events;
  s.process(l, r, ctx);
  if (right) *right = r;
  return l;
}

}  // namespace hm
