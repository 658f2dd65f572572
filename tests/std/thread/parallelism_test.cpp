// available_parallelism and the control-group quota. The quota parser runs
// over trees this test writes below a temporary root: version 2 and
// version 1 layouts, limits along the path, the mount table, and malformed
// or hostile files, none of which may do more than leave the quota
// unlimited.

#include "std/src/sys/thread/cgroups.h"
#include "std/src/sys/thread/parallelism.h"
#include "std/src/thread/available_parallelism.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace cgroups = vesk::std::sys::thread::cgroups;
using Files = std::vector<std::pair<std::string, std::string>>;

// Stands for "no limit applies", both as the answer expected from the parser and as the argument
// that leaves the affinity count alone.
constexpr vesk::usize UNLIMITED = cgroups::UNLIMITED;

// A fabricated file-system root holding `files` (path, contents); a path
// ending in '/' is a directory.
class Tree {
public:
  // Builds the tree in the order given, creating whatever directories an entry needs, so a case
  // lists just the files it is about.
  explicit Tree(const Files& files) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/vesk-cgroup-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable string. The name it
    // makes is new, so two trees never share files.
    root_ = ::mkdtemp(pattern.data());
    for (const auto& [path, contents] : files) {
      // The paths are joined as strings because they start with '/': the path type's own operator
      // would treat such a path as absolute and drop the root.
      const std::filesystem::path full = root_ + path;
      if (!path.empty() && path.back() == '/') {
        std::filesystem::create_directories(full);
        continue;
      }
      std::filesystem::create_directories(full.parent_path());
      // The string is written by its length, so the zero byte in the hostile case reaches the
      // file. The temporary stream closes at the end of the statement, before the parser reads.
      std::ofstream(full, std::ios::binary) << contents;
    }
  }
  ~Tree() { std::filesystem::remove_all(root_); }
  // Runs the real parser with this tree in place of "/". The root is passed as pointer and length
  // without a UTF-8 check, so the temporary path must already be valid UTF-8.
  vesk::usize quota() const { return cgroups::quota_under(vesk::Str::from_utf8_unchecked(root_.data(), root_.size())); }

private:
  // Has no trailing slash, as each entry's path brings its own leading one.
  std::string root_;
};

// One tree and the quota it must give, in whole CPUs. Quota over period is rounded down: 150000
// over 100000 gives 1, and 50000 over 100000 gives 0, which is a real limit and differs from
// UNLIMITED.
struct Case {
  const char* what;
  Files files;
  vesk::usize expected;
};

// Each case gets its own tree, so files of one case cannot satisfy the next. With several levels
// the smallest limit wins: 4 at a/b, 2 at a and 8 at the root give 2.
TEST(CgroupQuota, FabricatedTrees) {
  // Both prefixes end in '/', so the cases append group paths without a leading slash.
  const std::string v2 = "/sys/fs/cgroup/";
  const std::string v1 = "/sys/fs/cgroup/cpu/";
  // Several cases that expect UNLIMITED still plant a usable limit where a careless parser would
  // find it. The group "relative" has files worth one CPU, and the skipped bind mount has files
  // worth five. In the mount table case, /outer is taken off /outer/grp, which leaves /mnt/cg/grp
  // and 500000 over 100000, so 5.
  const Case cases[] = {
      {"no cgroup file", {}, UNLIMITED},
      {"v2 without a limit",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/cgroup.controllers", "cpu"},
        {v2 + "a/b/cpu.max", "max 100000\n"}},
       UNLIMITED},
      {"v2 one and a half CPUs",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/cgroup.controllers", ""},
        {v2 + "a/b/cpu.max", "150000 100000\n"}},
       1},
      {"v2 half a CPU",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/cgroup.controllers", ""},
        {v2 + "a/b/cpu.max", "50000 100000\n"}},
       0},
      {"v2 the tightest along the path",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/cgroup.controllers", ""},
        {v2 + "a/b/cpu.max", "400000 100000\n"},
        {v2 + "a/cpu.max", "200000 100000\n"},
        {v2 + "cpu.max", "800000 100000\n"}},
       2},
      {"v2 the root group",
       {{"/proc/self/cgroup", "0::/\n"}, {v2 + "cgroup.controllers", ""}, {v2 + "cpu.max", "300000 100000\n"}},
       3},
      {"v2 without cgroup.controllers",
       {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "a/cpu.max", "100000 100000\n"}},
       UNLIMITED},
      {"v2 an empty cpu.max ends the walk",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/cgroup.controllers", ""},
        {v2 + "a/b/cpu.max", ""},
        {v2 + "a/cpu.max", "100000 100000\n"}},
       UNLIMITED},
      {"v2 a period of zero",
       {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "a/cgroup.controllers", ""}, {v2 + "a/cpu.max", "100000 0\n"}},
       UNLIMITED},
      {"v2 a group that climbs out",
       {{"/proc/self/cgroup", "0::/../../etc\n"},
        {v2 + "../../etc/cgroup.controllers", ""},
        {"/etc/cpu.max", "100000 100000\n"}},
       UNLIMITED},
      {"v1 quota over period",
       {{"/proc/self/cgroup", "4:cpu,cpuacct:/grp\n"},
        {v1 + "grp/cpu.cfs_quota_us", "300000\n"},
        {v1 + "grp/cpu.cfs_period_us", " +100000 \n"}},
       3},
      {"v1 no quota",
       {{"/proc/self/cgroup", "4:cpu:/grp\n"},
        {v1 + "grp/cpu.cfs_quota_us", "-1\n"},
        {v1 + "grp/cpu.cfs_period_us", "100000\n"}},
       UNLIMITED},
      {"v1 the second mount location",
       {{"/proc/self/cgroup", "4:cpu:/grp\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/grp/cpu.cfs_quota_us", "200000"},
        {"/sys/fs/cgroup/cpu,cpuacct/grp/cpu.cfs_period_us", "100000"}},
       2},
      {"v1 through the mount table, with optional fields",
       {{"/proc/self/cgroup", "3:cpu:/outer/grp\n"},
        {"/proc/self/mountinfo",
         "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
         "30 25 0:26 /outer /mnt/cg rw,nosuid shared:9 master:3 - cgroup cgroup rw,cpu,cpuacct\n"},
        {"/mnt/cg/grp/cpu.cfs_quota_us", "500000"},
        {"/mnt/cg/grp/cpu.cfs_period_us", "100000"}},
       5},
      {"v1 a bind mount of another subtree is skipped",
       {{"/proc/self/cgroup", "3:cpu:/outer/grp\n"},
        {"/proc/self/mountinfo", "30 25 0:26 /other /mnt/cg rw - cgroup cgroup rw,cpu\n"},
        {"/mnt/cg/grp/cpu.cfs_quota_us", "500000"},
        {"/mnt/cg/grp/cpu.cfs_period_us", "100000"}},
       UNLIMITED},
      {"v1 after v2: the v1 line wins",
       {{"/proc/self/cgroup", "0::/v2\n4:cpu:/grp\n"},
        {v1 + "grp/cpu.cfs_quota_us", "100000"},
        {v1 + "grp/cpu.cfs_period_us", "100000"}},
       1},
      {"v2 after v1: the v1 line stays",
       {{"/proc/self/cgroup", "4:cpu:/grp\n0::/v2\n"},
        {v1 + "grp/cpu.cfs_quota_us", "100000"},
        {v1 + "grp/cpu.cfs_period_us", "100000"},
        {v2 + "v2/cgroup.controllers", ""},
        {v2 + "v2/cpu.max", "900000 100000"}},
       1},
      {"malformed lines are ignored",
       {{"/proc/self/cgroup", "garbage\n1:cpu\n2:cpu:relative\n\n:::\n"},
        {v1 + "relative/cpu.cfs_quota_us", "100000"},
        {v1 + "relative/cpu.cfs_period_us", "100000"}},
       UNLIMITED},
      {"hostile bytes",
       {{"/proc/self/cgroup", std::string("0::/\xff\x00/a\n4:\xff,cpu:/x", 16)},
        {"/proc/self/mountinfo", std::string(100000, '-')}},
       UNLIMITED},
      {"no trailing newline and a long line",
       {{"/proc/self/cgroup", std::string(5000, 'x') + "\n0::/a"},
        {v2 + "a/cgroup.controllers", ""},
        {v2 + "a/cpu.max", "700000 100000"}},
       7},
  };
  // The tree is a temporary: it is read and then removed within this one statement, before the
  // next case builds its own.
  for (const Case& c : cases) EXPECT_EQ(Tree(c.files).quota(), c.expected) << c.what;
}

vesk::usize affinity_count() {
  cpu_set_t mask;
  // Cleared first, since a failed call below is recorded but does not end this function; the count
  // is then 0.
  CPU_ZERO(&mask);
  EXPECT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  return static_cast<vesk::usize>(CPU_COUNT(&mask));
}

// The result is the smaller of the affinity count and the quota, but at least one. With 8 CPUs,
// UNLIMITED gives 8, a quota of 7 gives 7, and 1 and 0 both give 1.
TEST(AvailableParallelism, TheAffinityMaskLoweredToTheQuota) {
  const vesk::usize cpus = affinity_count();
  EXPECT_EQ(vesk::std::sys::thread::available_parallelism_with(UNLIMITED).value(), cpus);
  EXPECT_EQ(vesk::std::sys::thread::available_parallelism_with(1).value(), 1u);
  // A quota below one CPU still leaves one.
  EXPECT_EQ(vesk::std::sys::thread::available_parallelism_with(0).value(), 1u);
  // On one CPU the quota here would be 0, for which the answer is 1 and not cpus - 1.
  if (cpus >= 2) {
    EXPECT_EQ(vesk::std::sys::thread::available_parallelism_with(cpus - 1).value(), cpus - 1);
  }

  // This call uses the quota of the machine running the test, which is unknown here, so just the
  // range can be checked.
  const auto here = vesk::std::thread::available_parallelism();
  ASSERT_TRUE(here.is_ok());
  EXPECT_GE(here.value(), 1u);
  EXPECT_LE(here.value(), cpus);
}

TEST(AvailableParallelism, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  // With a single permitted CPU, narrowing the mask would change nothing and the test would prove
  // nothing.
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "needs two CPUs";
  cpu_set_t one;
  CPU_ZERO(&one);
  // Picks the first CPU from the saved mask instead of assuming CPU 0, because the kernel refuses
  // a mask without a permitted CPU.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const auto narrowed = vesk::std::thread::available_parallelism();
  // The mask is restored before the result is checked, so a wrong result does not leave later
  // tests on this thread confined to one CPU.
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  // Exact whatever the machine's quota is: a quota can lower the count, but never below one.
  EXPECT_EQ(narrowed.value(), 1u);
}

} // namespace
