#pragma once
// The main thread's side of the Orvo wavetables: it builds and holds the factory tables an
// instance's table values select (the three present ones and up to nine earlier ones), so that
// the device on the audio thread only has to find them, and it takes back the tables the device
// lets go of, so that none is freed on the audio thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/device/device.h"
#include "engine/device/resource_keeper.h"
#include "engine/dsp/orvo/synth/osc_tables.h"

namespace hm {

inline constexpr std::size_t kKeptTables = 12;

class OrvoTableKeeper final : public ResourceKeeper {
 public:
  // [main-thread] holds the factory tables of the values of `osc1_table`..`osc3_table`
  // (building those nobody holds) and drops the oldest beyond twelve. Call it before the device
  // is asked to apply the values.
  void keep(std::span<const double, kOrvoOscillators> table_values);
  // [main-thread] the same with the table values of a parameter map (missing ones count as 0).
  void keep(const ParamMap& params);
  void keep(const std::function<double(std::string_view)>& value) override;
  // [main-thread] offers a device built for this instance the way back for its replaced tables;
  // false when the device has no use for it.
  bool attach(Device& device) override;
  // [main-thread] drops the tables handed back and forgets devices that are gone.
  void collect();

  std::size_t kept() const { return kept_.size(); }
  std::size_t links() const { return links_.size(); }

 private:
  struct Link {
    std::shared_ptr<RingBlock<TableRef>> block;
    RingConsumer<TableRef> consumer;
  };
  std::vector<TableRef> kept_;
  std::vector<Link> links_;
};

}  // namespace hm
