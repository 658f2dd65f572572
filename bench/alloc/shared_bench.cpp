// Shared owners: Rc and Arc against std::shared_ptr, the pointer a C++
// program would otherwise share a value with.
//
// clone_drop makes a second owner of a live value and lets it go (the count
// goes up and down once); make_drop builds a value in a new block and frees
// it; upgrade turns a weak handle into an owner and lets it go. The
// shared_ptr in a program that can start threads counts atomically, so it
// is Arc's peer in kind and an upper bound for Rc. One item per operation;
// the handles go through a compiler barrier so no count change is folded
// away.
#include "alloc/src/rc/rc.h"
#include "alloc/src/sync/arc.h"
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace vesk::bench {
namespace {

constexpr int BATCH = 256;

template <class Owner> void clone_drop(benchmark::State& state, const Owner& owner) {
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto other = owner.clone();
      benchmark::DoNotOptimize(other);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void clone_drop_shared_ptr(benchmark::State& state) {
  const auto owner = std::make_shared<u64>(7);
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto other = owner;
      benchmark::DoNotOptimize(other);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

template <class Owner> void make_drop(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto owner = Owner::make(u64(i));
      benchmark::DoNotOptimize(owner);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void make_drop_shared_ptr(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto owner = std::make_shared<u64>(u64(i));
      benchmark::DoNotOptimize(owner);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

template <class Owner> void upgrade(benchmark::State& state) {
  const Owner owner = Owner::make(u64(7));
  const auto weak = owner.downgrade();
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto strong = weak.upgrade();
      benchmark::DoNotOptimize(strong);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void upgrade_shared_ptr(benchmark::State& state) {
  const auto owner = std::make_shared<u64>(7);
  const std::weak_ptr<u64> weak = owner;
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      auto strong = weak.lock();
      benchmark::DoNotOptimize(strong);
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

bool add_all() {
  benchmark::RegisterBenchmark("rc_clone_drop/vesk", [](benchmark::State& s) {
    const Rc<u64> owner = Rc<u64>::make(u64(7));
    clone_drop(s, owner);
  });
  benchmark::RegisterBenchmark("rc_clone_drop/shared_ptr", clone_drop_shared_ptr);
  benchmark::RegisterBenchmark("arc_clone_drop/vesk", [](benchmark::State& s) {
    const Arc<u64> owner = Arc<u64>::make(u64(7));
    clone_drop(s, owner);
  });
  benchmark::RegisterBenchmark("arc_clone_drop/shared_ptr", clone_drop_shared_ptr);
  benchmark::RegisterBenchmark("rc_make_drop/vesk", make_drop<Rc<u64>>);
  benchmark::RegisterBenchmark("rc_make_drop/shared_ptr", make_drop_shared_ptr);
  benchmark::RegisterBenchmark("arc_make_drop/vesk", make_drop<Arc<u64>>);
  benchmark::RegisterBenchmark("arc_make_drop/shared_ptr", make_drop_shared_ptr);
  benchmark::RegisterBenchmark("rc_upgrade/vesk", upgrade<Rc<u64>>);
  benchmark::RegisterBenchmark("rc_upgrade/shared_ptr", upgrade_shared_ptr);
  benchmark::RegisterBenchmark("arc_upgrade/vesk", upgrade<Arc<u64>>);
  benchmark::RegisterBenchmark("arc_upgrade/shared_ptr", upgrade_shared_ptr);
  return true;
}

// Each variant leaves the counts where they were and reads the same value.
std::string check_counts() {
  const Arc<u64> arc = Arc<u64>::make(u64(7));
  const Rc<u64> rc = Rc<u64>::make(u64(7));
  const auto shared = std::make_shared<u64>(7);
  {
    const auto a = arc.clone();
    const auto r = rc.clone();
    const auto s = shared;
    if (*a != *s || *r != *s) return "the values differ";
    if (arc.strong_count() != 2 || rc.strong_count() != 2 || shared.use_count() != 2) return "the counts differ";
  }
  if (arc.strong_count() != 1 || rc.strong_count() != 1 || shared.use_count() != 1) return "a count was not put back";
  return {};
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("shared owners", check_counts);

} // namespace
} // namespace vesk::bench
