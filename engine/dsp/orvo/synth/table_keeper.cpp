#include "engine/dsp/orvo/synth/table_keeper.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/dsp/orvo/tables/bank.h"

namespace hm {

namespace {

// Room for the tables of many quick table changes between two main-thread visits.
constexpr std::uint32_t kReturnRingSize = 64;

}  // namespace

void OrvoTableKeeper::keep(std::span<const double, kOrvoOscillators> table_values) {
  collect();
  for (double value : table_values) {
    const std::uint64_t index = orvo_table_index(value);
    if (index >= kFactoryTables) continue;
    TableRef t = WavetableBank::table(index);
    if (std::find(kept_.begin(), kept_.end(), t) == kept_.end()) kept_.push_back(std::move(t));
  }
  if (kept_.size() > kKeptTables) kept_.erase(kept_.begin(), kept_.end() - kKeptTables);
}

void OrvoTableKeeper::keep(const std::function<double(std::string_view)>& value) {
  std::array<double, kOrvoOscillators> values{};
  for (std::size_t k = 0; k < kOrvoOscillators; ++k) values[k] = value("osc" + std::to_string(k + 1) + "_table");
  keep(values);
}

void OrvoTableKeeper::keep(const ParamMap& params) { keep(map_lookup(params)); }

bool OrvoTableKeeper::attach(Device& device) {
  auto block = std::make_shared<RingBlock<TableRef>>(kReturnRingSize);
  OrvoTableReturnLink link;
  link.returns = RingProducer<TableRef>(block);
  if (!device.receive_message(link)) return false;
  links_.push_back({block, RingConsumer<TableRef>(block)});
  return true;
}

void OrvoTableKeeper::collect() {
  for (Link& l : links_)
    while (l.consumer.pop()) {
    }
  // The block is held here, by the consumer and, while the device lives, by its producer.
  std::erase_if(links_, [](const Link& l) { return l.block.use_count() <= 2; });
}

}  // namespace hm
