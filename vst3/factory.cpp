/*
 * Lists the CLAP plug-ins as VST 3 classes and builds plug-in objects from them. The constructor
 * reads the CLAP factories once into a table of rows, and the class queries then copy from that
 * table. A host call enters through the static method table, finds the Factory behind the face and
 * runs there. Creation looks a row up by class id and gives its CLAP id to a new Plugin, which
 * makes the CLAP instance. The CLAP entry must be initialised before the factory is built, since
 * the constructor calls into it.
 */
#include "vst3/factory.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/util/unicode_text.h"
#include "vst3/class_ids.h"
#include "vst3/object.h"
#include "vst3/plugin.h"
#include "vst3/text16.h"

namespace hm::vst3 {
namespace {

using namespace hm::clap;

constexpr char kSdkVersion[] = "VST 3.7.7";

// Owns copies of its strings, so a row doesn't depend on how long the CLAP descriptor's pointers
// stay valid.
struct ClassRow {
  Tuid cid{};
  std::string clap_id, name, vendor, version, sub_categories;
};

class Factory : public RefCounted {
 public:
  explicit Factory(const clap_plugin_entry* entry);

  // One face serves the four ids, because the version 3 table starts with the version 2 table,
  // which starts with the first version's, which starts with FUnknown's.
  tresult query(const uint8_t* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!same_tuid(iid, kFUnknownIid) && !same_tuid(iid, kIPluginFactoryIid) &&
        !same_tuid(iid, kIPluginFactory2Iid) && !same_tuid(iid, kIPluginFactory3Iid))
      return kNoInterface;
    add_ref();
    *obj = &face;
    return kResultOk;
  }

  tresult factory_info(PFactoryInfo* info) const {
    if (info == nullptr) return kInvalidArgument;
    *info = PFactoryInfo{};
    copy_c_text(vendor_, info->vendor, sizeof info->vendor);
    copy_c_text(url_, info->url, sizeof info->url);
    copy_c_text(email_, info->email, sizeof info->email);
    info->flags = kUnicodeFactoryFlag;
    return kResultOk;
  }

  // Null for an index below 0 or from count() up; the class-info functions turn that into
  // kInvalidArgument.
  const ClassRow* row(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < rows_.size() ? &rows_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
  }
  int32_t count() const { return static_cast<int32_t>(rows_.size()); }

  tresult create(const uint8_t* cid, const uint8_t* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    for (const ClassRow& r : rows_) {
      if (!same_tuid(cid, r.cid)) continue;
      auto* plugin = new Plugin(plugin_factory_, r.clap_id.c_str());
      if (!plugin->ok()) {
        plugin->release();
        return kResultFalse;
      }
      // The new object starts with one reference, held here. A successful query adds the host's,
      // so the release below leaves one; a failed query adds none, so the release deletes the
      // object and the host's pointer stays null.
      const tresult res = plugin->query(iid, obj);
      plugin->release();
      return res;
    }
    return kInvalidArgument;
  }

  Face<Factory> face{nullptr, this};

 private:
  const clap_plugin_factory* plugin_factory_ = nullptr;
  std::string vendor_ = "Quorvane", url_, email_;
  std::vector<ClassRow> rows_;
};

Factory& F(void* self) { return *owner_of<Factory>(self); }

// [any-thread]
tresult query_interface(void* self, const uint8_t* iid, void** obj) { return F(self).query(iid, obj); }
// [any-thread]
uint32_t add_ref(void* self) { return F(self).add_ref(); }
// [any-thread]
uint32_t release(void* self) { return F(self).release(); }
// [main-thread]
tresult get_factory_info(void* self, PFactoryInfo* info) { return F(self).factory_info(info); }
// [main-thread]
int32_t count_classes(void* self) { return F(self).count(); }

// [main-thread]
tresult get_class_info(void* self, int32_t index, PClassInfo* info) {
  const ClassRow* r = F(self).row(index);
  if (r == nullptr || info == nullptr) return kInvalidArgument;
  *info = PClassInfo{};
  std::memcpy(info->cid, r->cid.bytes, 16);
  info->cardinality = kManyInstances;
  copy_c_text(kVstAudioEffectClass, info->category, sizeof info->category);
  copy_c_text(r->name, info->name, sizeof info->name);
  return kResultOk;
}

// [main-thread]
tresult get_class_info2(void* self, int32_t index, PClassInfo2* info) {
  const ClassRow* r = F(self).row(index);
  if (r == nullptr || info == nullptr) return kInvalidArgument;
  *info = PClassInfo2{};
  std::memcpy(info->cid, r->cid.bytes, 16);
  info->cardinality = kManyInstances;
  copy_c_text(kVstAudioEffectClass, info->category, sizeof info->category);
  copy_c_text(r->name, info->name, sizeof info->name);
  info->class_flags = 0;
  copy_c_text(r->sub_categories, info->sub_categories, sizeof info->sub_categories);
  copy_c_text(r->vendor, info->vendor, sizeof info->vendor);
  copy_c_text(r->version, info->version, sizeof info->version);
  copy_c_text(kSdkVersion, info->sdk_version, sizeof info->sdk_version);
  return kResultOk;
}

// [main-thread]
tresult get_class_info_unicode(void* self, int32_t index, PClassInfoW* info) {
  const ClassRow* r = F(self).row(index);
  if (r == nullptr || info == nullptr) return kInvalidArgument;
  *info = PClassInfoW{};
  std::memcpy(info->cid, r->cid.bytes, 16);
  info->cardinality = kManyInstances;
  copy_c_text(kVstAudioEffectClass, info->category, sizeof info->category);
  copy_utf16(r->name, info->name, 64);
  info->class_flags = 0;
  copy_c_text(r->sub_categories, info->sub_categories, sizeof info->sub_categories);
  copy_utf16(r->vendor, info->vendor, 64);
  copy_utf16(r->version, info->version, 64);
  copy_utf16(kSdkVersion, info->sdk_version, 64);
  return kResultOk;
}

// [main-thread] the plug-ins ask the host nothing through it.
tresult set_host_context(void*, FUnknown*) { return kResultOk; }

// [main-thread]
tresult create_instance(void* self, const uint8_t* cid, const uint8_t* iid, void** obj) {
  return F(self).create(cid, iid, obj);
}

const IPluginFactory3Vtbl kFactoryVtbl{
    {{{query_interface, add_ref, release}, get_factory_info, count_classes, get_class_info, create_instance},
     get_class_info2},
    get_class_info_unicode,
    set_host_context};

Factory::Factory(const clap_plugin_entry* entry) {
  face.vtbl = &kFactoryVtbl;
  if (entry == nullptr || entry->get_factory == nullptr) return;
  plugin_factory_ = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  const auto* info = static_cast<const clap_plugin_factory_as_vst3*>(entry->get_factory(CLAP_PLUGIN_FACTORY_INFO_VST3));
  if (info != nullptr) {
    if (info->vendor) vendor_ = info->vendor;
    if (info->vendor_url) url_ = info->vendor_url;
    if (info->email_contact) email_ = info->email_contact;
  }
  // Without a CLAP plug-in factory the table stays empty: the host counts 0 classes and create()
  // finds no id to match.
  if (plugin_factory_ == nullptr) return;
  for (uint32_t i = 0, n = plugin_factory_->get_plugin_count(plugin_factory_); i < n; ++i) {
    const clap_plugin_descriptor* d = plugin_factory_->get_plugin_descriptor(plugin_factory_, i);
    if (d == nullptr || d->id == nullptr) continue;
    ClassRow r;
    r.clap_id = d->id;
    r.name = d->name ? d->name : d->id;
    r.vendor = d->vendor ? d->vendor : vendor_;
    r.version = d->version ? d->version : "";
    // Asked by the CLAP index, which differs from the row index once a descriptor has been
    // skipped: if plug-in 0 has no id, plug-in 1 becomes row 0 but is still looked up here as 1.
    const clap_plugin_info_as_vst3* v = info && info->get_vst3_info ? info->get_vst3_info(info, i) : nullptr;
    // The VST 3 vendor wins over the descriptor's, which wins over the factory-wide one.
    if (v != nullptr && v->vendor) r.vendor = v->vendor;
    if (v != nullptr && v->features) r.sub_categories = v->features;
    // A component id given by the plug-in is taken byte for byte, and only a row without one gets
    // the derived id.
    r.cid = v != nullptr && v->componentId ? Tuid{} : class_id_for(r.clap_id);
    if (v != nullptr && v->componentId) std::memcpy(r.cid.bytes, *v->componentId, 16);
    rows_.push_back(std::move(r));
  }
}

}  // namespace

IPluginFactory* make_factory(const clap_plugin_entry* entry) {
  auto* f = new Factory(entry);
  // The host gets the address of the face, whose first member is the method table pointer, and not
  // the address of the Factory itself. The reference the Factory was born with passes to the
  // caller.
  return reinterpret_cast<IPluginFactory*>(&f->face);
}

}  // namespace hm::vst3
