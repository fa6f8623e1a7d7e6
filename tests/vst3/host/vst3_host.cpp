/*
 * Plays the host side of VST 3 for tests through hand-built method tables. Each host object starts
 * with a pointer to one of the constant tables below; the plug-in calls through it, and the table
 * entry casts the pointer back to reach the object's state. Vst3Module loads the library and
 * yields the factory, from which Instance creates a component and asks it for its processor and
 * controller. Call create, then start, then stop, and destroy an Instance before the Vst3Module
 * whose code it runs.
 */
#include "tests/vst3/host/vst3_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace hm::test::vst3 {

const char* hushmere_vst3_path() { return HUSHMERE_VST3_PATH; }

namespace {

// The table pointer lies at offset 0 of a host object, so the address the plug-in holds is also
// the object's address. A virtual method added to such a type would put a hidden pointer first and
// break this.
template <class T>
T& obj(void* self) {
  return *static_cast<T*>(self);
}

// Refuses even FUnknown, and clears `out` so that a caller who ignores the result finds null.
tresult no_query(void*, const uint8_t*, void** out) {
  if (out) *out = nullptr;
  return kNoInterface;
}
// Serves as both add-ref and release: the count never moves, because the C++ owner ends these
// objects' lives, not a release.
uint32_t fixed_ref(void*) { return 1; }

// Answers FUnknown and `iid` with itself.
template <const Tuid& Iid>
tresult query_self(void* self, const uint8_t* iid, void** out) {
  if (out == nullptr) return kInvalidArgument;
  if (same_tuid(iid, kFUnknownIid) || same_tuid(iid, Iid)) {
    *out = self;
    return kResultOk;
  }
  *out = nullptr;
  return kNoInterface;
}

// The count only records: reaching 0 destroys nothing, so the object must outlive the plug-in's
// use of it.
const IHostApplicationVtbl kContext{
    {query_self<kIHostApplicationIid>, [](void* s) -> uint32_t { return ++obj<HostContext>(s).refs; },
     [](void* s) -> uint32_t { return --obj<HostContext>(s).refs; }},
    [](void*, char16* name) -> tresult {
      const char16 text[] = u"hushmere-vst3-test-host";
      // sizeof counts bytes and takes in the terminator: 23 characters plus one, at two bytes
      // each, make 48 bytes, for which `name` must have room.
      std::memcpy(name, text, sizeof text);
      return kResultOk;
    },
    [](void*, uint8_t*, uint8_t*, void** out) -> tresult {
      *out = nullptr;
      return kResultFalse;
    }};

// An edit of parameter 7 to 0.5 leaves {'b', 7, 0}, {'p', 7, 0.5}, {'e', 7, 0} in `calls`.
const IComponentHandlerVtbl kHandler{
    {query_self<kIComponentHandlerIid>, [](void* s) -> uint32_t { return ++obj<Handler>(s).refs; },
     [](void* s) -> uint32_t { return --obj<Handler>(s).refs; }},
    [](void* s, ParamID id) -> tresult {
      obj<Handler>(s).calls.push_back({'b', id, 0});
      return kResultOk;
    },
    [](void* s, ParamID id, ParamValue v) -> tresult {
      obj<Handler>(s).calls.push_back({'p', id, v});
      return kResultOk;
    },
    [](void* s, ParamID id) -> tresult {
      obj<Handler>(s).calls.push_back({'e', id, 0});
      return kResultOk;
    },
    [](void* s, int32_t flags) -> tresult {
      obj<Handler>(s).calls.push_back({'r', 0, static_cast<double>(flags)});
      return kResultOk;
    }};

const IParamValueQueueVtbl kQueue{
    {no_query, fixed_ref, fixed_ref},
    [](void* s) -> ParamID { return obj<Queue>(s).id; },
    [](void* s) -> int32_t { return static_cast<int32_t>(obj<Queue>(s).points.size()); },
    [](void* s, int32_t i, int32_t* offset, ParamValue* v) -> tresult {
      auto& q = obj<Queue>(s);
      if (i < 0 || static_cast<std::size_t>(i) >= q.points.size()) return kInvalidArgument;
      *offset = q.points[static_cast<std::size_t>(i)].first;
      *v = q.points[static_cast<std::size_t>(i)].second;
      return kResultOk;
    },
    [](void* s, int32_t offset, ParamValue v, int32_t* index) -> tresult {
      auto& q = obj<Queue>(s);
      // A full queue refuses the point, since growing would allocate. Accepted points go at the
      // end in call order, not sorted by offset.
      if (q.points.size() == q.points.capacity()) return kResultFalse;
      *index = static_cast<int32_t>(q.points.size());
      q.points.emplace_back(offset, v);
      return kResultOk;
    }};

// Keeps one queue per parameter: ids 5, 7, 5 give queues 0, 1 and 0 again. Returns null once every
// queue is taken.
Queue* find_or_add(ParamChanges& c, ParamID id, int32_t* index) {
  for (int32_t i = 0; i < c.used; ++i)
    if (c.queues[static_cast<std::size_t>(i)].id == id) {
      if (index) *index = i;
      return &c.queues[static_cast<std::size_t>(i)];
    }
  if (static_cast<std::size_t>(c.used) == c.queues.size()) return nullptr;
  Queue& q = c.queues[static_cast<std::size_t>(c.used)];
  q.id = id;
  // ParamChanges::clear resets only `used`, so a reused queue still holds its old points. Clearing
  // them here keeps their reserved room.
  q.points.clear();
  if (index) *index = c.used;
  ++c.used;
  return &q;
}

const IParameterChangesVtbl kChanges{
    {no_query, fixed_ref, fixed_ref},
    [](void* s) -> int32_t { return obj<ParamChanges>(s).used; },
    [](void* s, int32_t i) -> IParamValueQueue* {
      auto& c = obj<ParamChanges>(s);
      if (i < 0 || i >= c.used) return nullptr;
      return reinterpret_cast<IParamValueQueue*>(&c.queues[static_cast<std::size_t>(i)]);
    },
    [](void* s, const ParamID* id, int32_t* index) -> IParamValueQueue* {
      return reinterpret_cast<IParamValueQueue*>(find_or_add(obj<ParamChanges>(s), *id, index));
    }};

const IEventListVtbl kEvents{
    {no_query, fixed_ref, fixed_ref},
    [](void* s) -> int32_t { return static_cast<int32_t>(obj<EventList>(s).events.size()); },
    [](void* s, int32_t i, Event* e) -> tresult {
      auto& l = obj<EventList>(s);
      if (i < 0 || static_cast<std::size_t>(i) >= l.events.size()) return kInvalidArgument;
      *e = l.events[static_cast<std::size_t>(i)];
      return kResultOk;
    },
    [](void* s, Event* e) -> tresult {
      auto& l = obj<EventList>(s);
      // As with queue points, a full list refuses the event rather than reallocating.
      if (l.events.size() == l.events.capacity()) return kResultFalse;
      l.events.push_back(*e);
      return kResultOk;
    }};

const IBStreamVtbl kStream{
    {query_self<kIBStreamIid>, fixed_ref, fixed_ref},
    [](void* s, void* buffer, int32_t n, int32_t* got) -> tresult {
      auto& m = obj<MemoryStream>(s);
      const int64_t left = static_cast<int64_t>(m.bytes.size()) - m.at;
      // With 10 bytes, `at` 8 and 4 asked for, 2 are handed out. At the end it is 0 and still
      // kResultOk, so a reader has to look at `got`. A small max_read forces short reads.
      const int32_t k = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>({left, n, m.max_read})));
      std::memcpy(buffer, m.bytes.data() + m.at, static_cast<std::size_t>(k));
      m.at += k;
      if (got) *got = k;
      return kResultOk;
    },
    [](void* s, void* buffer, int32_t n, int32_t* written) -> tresult {
      auto& m = obj<MemoryStream>(s);
      // Overwrites what lies under the position and extends the rest: 4 bytes written at 8 of 10
      // replace the last 2 and leave 12.
      m.bytes.replace(static_cast<std::size_t>(m.at), std::min<std::size_t>(n, m.bytes.size() - m.at),
                      static_cast<const char*>(buffer), static_cast<std::size_t>(n));
      m.at += n;
      if (written) *written = n;
      return kResultOk;
    },
    [](void* s, int64_t pos, int32_t mode, int64_t* result) -> tresult {
      auto& m = obj<MemoryStream>(s);
      const int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? m.at : static_cast<int64_t>(m.bytes.size());
      // Keeps the position within the bytes, which read and write rely on: from the end of 10
      // bytes, -3 gives 7 and +5 stays at 10.
      m.at = std::clamp<int64_t>(base + pos, 0, static_cast<int64_t>(m.bytes.size()));
      if (result) *result = m.at;
      return kResultOk;
    },
    [](void* s, int64_t* pos) -> tresult {
      *pos = obj<MemoryStream>(s).at;
      return kResultOk;
    }};

}  // namespace

HostContext::HostContext() : HostObject{&kContext} {}
Handler::Handler() : HostObject{&kHandler} {}
Queue::Queue() : HostObject{&kQueue} { points.reserve(1024); }
// The queues are built up front, each with its own reserved points, and the vector is not resized
// afterwards, so queue pointers given to a plug-in stay valid.
ParamChanges::ParamChanges() : HostObject{&kChanges} { queues.resize(64); }
EventList::EventList() : HostObject{&kEvents} { events.reserve(1024); }
MemoryStream::MemoryStream() : HostObject{&kStream} {}

// Drops the point when no queue is left. Unlike the plug-in's own way of adding points, it does
// not stop at the reserved room.
void ParamChanges::add(ParamID id, int32_t offset, double normalized) {
  if (Queue* q = find_or_add(*this, id, nullptr)) q->points.emplace_back(offset, normalized);
}

// The factory's code lives in the library, so it is released before ModuleExit, and the library is
// unloaded last.
Vst3Module::~Vst3Module() {
  if (factory_) V<FUnknownVtbl>(factory_).release(factory_);
  if (handle_) {
    if (auto exit = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))) exit();
    dlclose(handle_);
  }
}

bool Vst3Module::open(const std::string& bundle) {
  const std::string so = bundle + "/Contents/x86_64-linux/Hushmere.so";
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL keeps
  // the plug-in's symbols from other libraries.
  handle_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
  auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory"));
  // ModuleExit is demanded now although only the destructor calls it, so a bundle lacking it fails
  // at open.
  if (!entry || !get || !dlsym(handle_, "ModuleExit")) {
    error_ = "missing export";
    return false;
  }
  if (!entry(handle_)) {
    error_ = "ModuleEntry refused";
    return false;
  }
  factory_ = get();
  if (!factory_) error_ = "no factory";
  return factory_ != nullptr;
}

void* Vst3Module::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

// Undoes create in reverse: processing stops, the two queried interfaces go, then the component is
// terminated and released. The null checks cover a create that ended early.
Instance::~Instance() {
  stop();
  for (void* o : {processor, controller}) {
    if (o) V<FUnknownVtbl>(o).release(o);
  }
  if (component) {
    V<IComponentVtbl>(component).base.terminate(component);
    V<FUnknownVtbl>(component).release(component);
  }
}

bool Instance::create(IPluginFactory* factory, const uint8_t* cid, HostContext* context, Handler* handler) {
  if (factory->vtbl->factory2.factory.create_instance(factory, cid, kIComponentIid.bytes, &component) != kResultOk)
    return false;
  if (V<IComponentVtbl>(component).base.initialize(component, reinterpret_cast<FUnknown*>(context)) != kResultOk)
    return false;
  // Processor and controller are queried from the component itself, so a plug-in that keeps its
  // controller in a separate class fails here.
  auto& unknown = V<FUnknownVtbl>(component);
  if (unknown.query_interface(component, kIAudioProcessorIid.bytes, &processor) != kResultOk) return false;
  if (unknown.query_interface(component, kIEditControllerIid.bytes, &controller) != kResultOk) return false;
  if (handler)
    V<IEditControllerVtbl>(controller).set_component_handler(controller, reinterpret_cast<IComponentHandler*>(handler));
  return true;
}

// The order is VST 3's: the setup is given while the component is inactive, and processing begins
// only once it is active. Needs a create that succeeded.
bool Instance::start(double rate, int32_t max_block, int32_t mode) {
  ProcessSetup setup{mode, kSample32, max_block, rate};
  if (V<IAudioProcessorVtbl>(processor).setup_processing(processor, &setup) != kResultOk) return false;
  if (V<IComponentVtbl>(component).set_active(component, 1) != kResultOk) return false;
  return V<IAudioProcessorVtbl>(processor).set_processing(processor, 1) == kResultOk;
}

// Mirrors start in reverse. The destructor calls it too, so an Instance already stopped by hand
// passes both calls on again.
void Instance::stop() {
  if (!component || !processor) return;
  V<IAudioProcessorVtbl>(processor).set_processing(processor, 0);
  V<IComponentVtbl>(component).set_active(component, 0);
}

Tuid class_id(IPluginFactory* factory, int32_t index) {
  PClassInfo info{};
  factory->vtbl->factory2.factory.get_class_info(factory, index, &info);
  Tuid t{};
  std::memcpy(t.bytes, info.cid, 16);
  return t;
}

}  // namespace hm::test::vst3
