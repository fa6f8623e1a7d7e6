/*
 * Normalises each frame of a user table before building its levels, since `from_spectra` does not.
 */
#include "engine/dsp/orvo/tables/user_build.h"

namespace hm {

std::shared_ptr<const Wavetable> build_user_table(const UserTable& table) {
  std::vector<Spectrum> frames = user_table_spectra(table);
  for (auto& f : frames) f = frame_from_spectrum(f);
  return Wavetable::from_spectra(frames);
}

}  // namespace hm
