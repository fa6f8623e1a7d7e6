#pragma once
// `hushmere-render --describe`: what a host sees of a plug-in library.
#include <ostream>
#include <string>

namespace hm {

// [main-thread] loads the library through clap_entry and prints its CLAP version, plug-ins,
// VST3 and AUv2 records and, from an instance, the host parameters. Returns the exit status.
int describe_plugin(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace hm
