#pragma once
// Drives a device as the runtime does: sub-blocks with note events and a transport.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"

namespace hm::testing {

inline NoteEvent note_on(std::uint32_t offset, std::uint8_t key, std::uint8_t velocity = 100,
                         std::uint8_t channel = 0) {
  return {offset, static_cast<std::uint8_t>(0x90 | channel), key, velocity, 3};
}
inline NoteEvent note_off(std::uint32_t offset, std::uint8_t key, std::uint8_t channel = 0) {
  return {offset, static_cast<std::uint8_t>(0x80 | channel), key, 0, 3};
}
inline NoteEvent control(std::uint32_t offset, std::uint8_t controller, std::uint8_t value = 0) {
  return {offset, 0xB0, controller, value, 3};
}

struct Stereo {
  std::vector<float> left, right;
  float peak() const {
    float p = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i)
      p = std::max({p, std::abs(left[i]), std::abs(right[i])});
    return p;
  }
};

// One block of `frames` with the given events; the buffers start as `fill`.
inline Stereo run_block(Device& d, std::size_t frames, std::vector<NoteEvent> events = {},
                        ProcessContext ctx = {}, float fill = 0.0f) {
  Stereo out{std::vector<float>(frames, fill), std::vector<float>(frames, fill)};
  ctx.events = events;
  d.process(out.left, out.right, ctx);
  return out;
}

// `total` frames in blocks of `block`, events only in the first block.
inline Stereo run(Device& d, std::size_t total, std::vector<NoteEvent> events = {},
                  std::size_t block = 256) {
  Stereo all;
  for (std::size_t done = 0; done < total; done += block) {
    auto part = run_block(d, std::min(block, total - done), done == 0 ? events : std::vector<NoteEvent>{});
    all.left.insert(all.left.end(), part.left.begin(), part.left.end());
    all.right.insert(all.right.end(), part.right.begin(), part.right.end());
  }
  return all;
}

// A fixture holding one device built as the shell builds it: create_device, prepare,
// meters, then apply_params unless `params` is empty (the constructor's own values).
template <class T>
class DeviceTest : public ::testing::Test {
 protected:
  void build_device(std::string_view id, float rate, std::optional<ParamMap> params) {
    device = create_device(id);
    ASSERT_NE(device, nullptr) << id;
    dev = dynamic_cast<T*>(device.get());
    ASSERT_NE(dev, nullptr) << id;
    device->prepare(rate, 1024);
    taps = device->meters();
    if (params) device->apply_params(*params);
  }
  DeviceBox device;
  T* dev = nullptr;
  std::shared_ptr<TapSet> taps;
};

}  // namespace hm::testing
