// hushmere-render: renders audio through Hushmere.clap as a host would, or through any device
// of the registry by id, and prints latency, tail and meters as JSON.
#include <cmath>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>

#include "tools/hushmere-render/describe.h"
#include "tools/hushmere-render/render_job.h"

namespace {

using namespace hm::render;

int run(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--describe")
    return hm::describe_plugin(argc >= 3 ? argv[2] : HUSHMERE_CLAP_PATH, std::cout, std::cerr);
  RenderJob job;
  job.plugin_path = HUSHMERE_CLAP_PATH;
  if (auto err = parse_job(argc, argv, job)) {
    std::cerr << "hushmere-render: " << *err << "\n" << kUsage;
    return 2;
  }
  if (job.help) {
    std::cout << kUsage;
    return 0;
  }
  std::string error;
  std::unique_ptr<AudioInput> in, side;
  if (job.input) {
    in = AudioInput::open(*job.input, error);
    if (!in) {
      std::cerr << "hushmere-render: " << error << "\n";
      return 1;
    }
    if (job.rate_given && in->sample_rate() != job.sample_rate) {
      std::cerr << "hushmere-render: " << *job.input << " is at " << in->sample_rate()
                << " Hz; resample it or leave --rate out\n";
      return 1;
    }
    job.sample_rate = in->sample_rate();
  }
  if (auto err = check_times(job)) {
    std::cerr << "hushmere-render: " << *err << "\n" << kUsage;
    return 2;
  }
  if (!in)
    in = AudioInput::test_signal(job.sample_rate, static_cast<std::uint64_t>(std::llround(job.seconds * job.sample_rate)));
  if (job.sidechain) {
    side = AudioInput::open(*job.sidechain, error);
    if (!side) {
      std::cerr << "hushmere-render: " << error << "\n";
      return 1;
    }
  }
  RenderIo io(*in, side.get(), job.output);
  auto err = job.device ? render_device(job, io) : render_plugin(job, io);
  if (err) {
    std::cerr << "hushmere-render: " << *err << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Whatever escapes a render ends as one line and a failed exit, never as an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "hushmere-render: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "hushmere-render: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "hushmere-render: stopped by an unknown error\n";
  }
  return 1;
}
