/*
 * Lists four bands whose gains come straight from the arguments, followed, with the cabinet, by
 * six fixed ones that ignore them.
 */
#include "panels/kit/amp_tone_curve.h"

namespace hm {

std::vector<ToneBand> amp_tone_curve(float bass_db, float mid_db, float treble_db, float presence_db, bool cabinet) {
  std::vector<ToneBand> out{
      {130.0f, 0.70710677f, 3, bass_db},
      {650.0f, 0.7f, 2, mid_db},
      {3200.0f, 0.70710677f, 4, treble_db},
      {4200.0f, 0.9f, 2, presence_db},
  };
  // The two low-pass bands at 5200 and 6000 Hz act together, so the highs fall more steeply than
  // with one.
  if (cabinet) {
    out.insert(out.end(), {
                              {85.0f, 0.9f, 1, 0.0f},
                              {115.0f, 1.2f, 2, 3.0f},
                              {420.0f, 1.0f, 2, -3.5f},
                              {2700.0f, 1.3f, 2, 4.0f},
                              {5200.0f, 0.8f, 0, 0.0f},
                              {6000.0f, 0.6f, 0, 0.0f},
                          });
  }
  return out;
}

}  // namespace hm
