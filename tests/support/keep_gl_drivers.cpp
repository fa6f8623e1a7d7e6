// Linked into every test program of the AddressSanitizer build (see hm_test).
//
// Mesa unloads its GL driver when the last X connection that used it closes, and what the
// driver set up on loading (two 56-byte blocks each time) goes with it unfreed. LeakSanitizer
// then reports those blocks from an "<unknown module>": once unloaded, the driver can no longer
// be named, so no suppression can single it out. Keeping Mesa's drivers loaded for the life of
// the test leaves that state where the driver keeps it, reachable, and nothing else: every other
// library closes as before, and the leak check still covers all of our own allocations.
#include <dlfcn.h>
#include <link.h>

#include <string_view>

extern "C" __attribute__((visibility("default"))) int dlclose(void* handle) {
  link_map* map = nullptr;
  // glibc declares the handle never null, and both compilers would drop or warn about a plain
  // test of it; a null handle still reaches here from careless callers, so it is read through a
  // volatile copy that no compiler reasons about.
  void* volatile checked = handle;
  if (checked != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
      map->l_name != nullptr && std::string_view(map->l_name).ends_with("_dri.so"))
    return 0;
  using Close = int (*)(void*);
  static const auto next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
  return next(handle);
}
