#include "tools/orvo-calibrate/audition.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>

#include "engine/dsp/builtin/limiter.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/util/number_text.h"

extern char** environ;

namespace hm {
namespace {

std::optional<std::string> read_stereo(const std::string& path, Audition& out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return "cannot read " + path;
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  out.sample_rate = static_cast<float>(info.samplerate);
  out.left.resize(static_cast<std::size_t>(info.frames));
  out.right.resize(static_cast<std::size_t>(info.frames));
  const std::size_t ch = static_cast<std::size_t>(info.channels);
  for (std::size_t i = 0; i < out.left.size(); ++i) {
    out.left[i] = frames[i * ch];
    out.right[i] = frames[i * ch + (ch > 1 ? 1 : 0)];
  }
  return std::nullopt;
}

// Runs the tool with its output thrown away; true when it exits with 0.
bool run_quietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double to_db(double power) { return power > 1e-12 ? 10.0 * std::log10(power) : -120.0; }

}  // namespace

bool orvo_preset_is_drum(const FactoryPreset& preset) {
  return preset.category == "drums" || (!preset.tags.empty() && preset.tags.front() == "drums");
}

std::string orvo_audition_patch(const ParamMap& preset_params, double level_db) {
  ParamMap values = preset_params;
  values.insert_or_assign("level_db", level_db);
  std::string patch = R"({"init":true,"params":{)";
  bool first = true;
  for (const auto& [name, v] : values) {
    patch += first ? "\"" : ",\"";
    patch += name + "\":" + format_number(v);
    first = false;
  }
  return patch + "}}";
}

std::optional<std::string> audition_orvo_preset(const std::string& render_tool, const ParamMap& preset_params,
                                                bool drum, double level_db, Audition& out) {
  char path[] = "/tmp/orvo-calibrate-XXXXXX.wav";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return "cannot make a temporary file";
  close(fd);
  // A hit is short enough for any drum; a chord holds long enough for slow pads to bloom and
  // leaves three seconds for the release and the effect tails.
  std::vector<std::string> args = {render_tool, "--device", "orvo", "--seconds", drum ? "2.5" : "5"};
  for (const char* note : drum ? std::vector<const char*>{"0,60,100,0.1"}
                               : std::vector<const char*>{"0,60,100,2", "0,64,100,2", "0,67,100,2"})
    args.insert(args.end(), {"--note", note});
  args.insert(args.end(), {"--command", "synth_patch", orvo_audition_patch(preset_params, level_db), "--out", path});
  std::optional<std::string> err;
  if (!run_quietly(args)) err = render_tool + " failed";
  else err = read_stereo(path, out);
  unlink(path);
  return err;
}

double momentary_max_lufs(const Audition& audio) {
  const auto k = k_weighting_design(audio.sample_rate);
  Biquad shelf[2], high_pass[2];
  for (int c = 0; c < 2; ++c) shelf[c].coeffs = k[0], high_pass[c].coeffs = k[1];
  const auto block = static_cast<std::size_t>(audio.sample_rate * 0.1);
  std::vector<double> blocks;
  double sum = 0.0;
  std::size_t in_block = 0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    const double l = high_pass[0].process(shelf[0].process(audio.left[i]));
    const double r = high_pass[1].process(shelf[1].process(audio.right[i]));
    sum += l * l + r * r;
    if (++in_block == block) {
      blocks.push_back(sum / static_cast<double>(block));
      sum = 0.0;
      in_block = 0;
    }
  }
  double loudest = 0.0;
  for (std::size_t i = 0; i + 4 <= blocks.size(); ++i)
    loudest = std::max(loudest, (blocks[i] + blocks[i + 1] + blocks[i + 2] + blocks[i + 3]) / 4.0);
  return loudest > 1e-12 ? to_db(loudest) - 0.691 : -120.0;
}

double peak_dbfs(const Audition& audio) {
  float peak = 0.0f;
  for (float v : audio.left) peak = std::max(peak, std::fabs(v));
  for (float v : audio.right) peak = std::max(peak, std::fabs(v));
  return peak > 0.0f ? 20.0 * std::log10(peak) : -120.0;
}

}  // namespace hm
