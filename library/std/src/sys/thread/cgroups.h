// The CPU quota of the process's control group, version 2 or version 1:
// how many CPUs' worth of time the group may use, as a whole number (the
// limit divided by the period, rounded down), or the largest usize for "no
// limit".
//
// Every failure (a missing, unreadable or malformed file, a group path that
// climbs out of its hierarchy with "..") leaves the quota unlimited: the
// quota can only ever lower the answer of available_parallelism, never
// make it fail. The tightest limit along the path from the group to the
// hierarchy's root wins.
//
// `quota_under(root)` reads every file below `root` instead of below "/":
// tests point it at trees they write. Paths inside the files (group paths,
// mount points) keep their meaning relative to that root.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::std::sys::thread::cgroups {

inline constexpr usize UNLIMITED = ~usize{0};

[[gnu::visibility("default")]] usize quota();
[[gnu::visibility("default")]] usize quota_under(Str root);

} // namespace vesk::std::sys::thread::cgroups
