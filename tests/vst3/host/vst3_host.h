#pragma once
// A small VST 3 host for tests: it loads a bundle as a host does (dlopen, ModuleEntry,
// GetPluginFactory) or takes a factory made in-process, and offers the host objects a plug-in
// meets: a host context, a component handler that records what it hears, parameter changes,
// event lists and memory streams, all with room reserved so that a block allocates nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "vst3/abi/vst3_abi.h"

namespace hm::test::vst3 {

using namespace hm::vst3;

// The path of the Hushmere.vst3 bundle this build made.
const char* hushmere_vst3_path();

// A bundle opened as a host opens it.
class Vst3Module {
 public:
  Vst3Module() = default;
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;
  ~Vst3Module();
  // [main-thread] false with error() set when the library, an export or the factory is missing.
  bool open(const std::string& bundle);
  IPluginFactory* factory() const { return factory_; }
  void* symbol(const char* name) const;
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  IPluginFactory* factory_ = nullptr;
  std::string error_;
};

// Every host object: a method table pointer first, the C++ object after it.
template <class Vtbl>
struct HostObject {
  const Vtbl* vtbl;
};

// The host application handed to initialize.
struct HostContext : HostObject<IHostApplicationVtbl> {
  HostContext();
  int refs = 1;
};

// Records every call in order.
struct Handler : HostObject<IComponentHandlerVtbl> {
  Handler();
  struct Call {
    char what;  // 'b' begin, 'p' perform, 'e' end, 'r' restart
    ParamID id;
    double value;  // normalized, or the restart flags
  };
  std::vector<Call> calls;
  int refs = 1;
};

// One parameter's points.
struct Queue : HostObject<IParamValueQueueVtbl> {
  Queue();
  ParamID id = 0;
  std::vector<std::pair<int32_t, double>> points;
};

struct ParamChanges : HostObject<IParameterChangesVtbl> {
  ParamChanges();
  void clear() { used = 0; }
  // [audio-thread, no alloc] while the reserved room lasts
  void add(ParamID id, int32_t offset, double normalized);
  std::vector<Queue> queues;  // the first `used` are in play
  int32_t used = 0;
};

struct EventList : HostObject<IEventListVtbl> {
  EventList();
  std::vector<Event> events;
};

struct MemoryStream : HostObject<IBStreamVtbl> {
  MemoryStream();
  std::string bytes;
  int64_t at = 0;
  int32_t max_read = 1 << 30;  // a host stream may hand out less than asked
};

// One created plug-in with its three interfaces.
struct Instance {
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance();
  // [main-thread] creates class `cid`, initialises it with `context`, sets `handler`.
  bool create(IPluginFactory* factory, const uint8_t* cid, HostContext* context, Handler* handler);
  // [main-thread] setup_processing, set_active and set_processing on.
  bool start(double rate, int32_t max_block, int32_t mode = kRealtime);
  // [main-thread]
  void stop();

  void* component = nullptr;
  void* processor = nullptr;
  void* controller = nullptr;
};

template <class Vtbl>
const Vtbl& V(void* obj) {
  return table<Vtbl>(obj);
}

// The class id at `index` of a factory.
Tuid class_id(IPluginFactory* factory, int32_t index);

}  // namespace hm::test::vst3
