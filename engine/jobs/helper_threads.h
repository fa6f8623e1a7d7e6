#pragma once
// Helpers of one job: a job that splits its work (sample decodes) runs it on a few more threads
// and joins them all before it goes on, so they start and end inside the job that owns them.
#include <functional>
#include <optional>
#include <string>

namespace hm {

// [any-thread] the helpers a job takes: the machine's cores, at most `most`; `unknown` when the
// system does not say
unsigned helper_count(unsigned most, unsigned unknown);

// [any-thread] runs `work` on `count` new threads and joins every one before it returns. When a
// thread cannot be started no more are, `on_fault` (when given) hears the system's text at once,
// and that text is the answer once the started ones are joined.
std::optional<std::string> run_helpers(unsigned count, const std::function<void()>& work,
                                       const std::function<void(const std::string&)>& on_fault = {});

}  // namespace hm
