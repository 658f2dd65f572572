// Owners whose elements' destructors panic: the panic reaches the caller's
// catch point, every element is destroyed exactly once and every block is
// freed (the free log sees it where the build allows; under the sanitizers
// the leak checker does).

#include "alloc/src/boxed/box.h"
#include "alloc/src/rc/rc.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "support/bomb.h"
#include "support/free_log.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace vesk {
namespace {

using testing::Bomb;
using testing::FreeLog;

static_assert(!::std::is_nothrow_destructible_v<Vec<Bomb>> && !::std::is_nothrow_destructible_v<Box<Bomb>> &&
              !::std::is_nothrow_destructible_v<Box<Slice<Bomb>>> && !::std::is_nothrow_destructible_v<Rc<Bomb>> &&
              !::std::is_nothrow_destructible_v<Arc<Slice<Bomb>>>);
// Ordinary elements keep their owners' destructors noexcept.
static_assert(::std::is_nothrow_destructible_v<Vec<int>> && ::std::is_nothrow_destructible_v<Box<Vec<int>>> &&
              ::std::is_nothrow_destructible_v<Rc<Slice<int>>> && ::std::is_nothrow_destructible_v<Arc<int>>);

// A recursive type states its destructor's specification, which its owners
// then follow.
struct Tree {
  Vec<Tree> children;
  Tree() = default;
  Tree(Tree&&) = default;
  Tree& operator=(Tree&&) = default;
  ~Tree() noexcept = default;
};
static_assert(::std::is_nothrow_destructible_v<Vec<Tree>> && ::std::is_nothrow_destructible_v<Tree>);

constexpr int COUNT = 5;

// Exact capacity: no block is freed while the vector is built, so the log
// counts only the owner's free.
Vec<Bomb> bombs() {
  Vec<Bomb> items = Vec<Bomb>::with_capacity(COUNT);
  for (int i = 0; i < COUNT; ++i) items.push(Bomb(i));
  return items;
}

// The shared block starts with the two counts, then the elements.
const void* block_of(const void* first) { return static_cast<const u8*>(first) - 2 * sizeof(usize); }

// Each row builds an owner of COUNT bombs, says where its block is, arms
// `armed` and lets the owner go.
struct Row {
  const char* owner;
  void (*drop)(int armed, const void*& block);
};

const Row ROWS[] = {
    {"Vec",
     [](int armed, const void*& block) {
       Vec<Bomb> items = bombs();
       block = items.as_ptr();
       Bomb::armed = armed;
     }},
    {"Vec::clear",
     [](int armed, const void*& block) {
       Vec<Bomb> items = bombs();
       block = items.as_ptr();
       Bomb::armed = armed;
       struct Check {
         Vec<Bomb>* items;
         // The length was taken down before the elements went: the vector
         // never destroys them again.
         ~Check() { EXPECT_EQ(items->len(), 0u); }
       } check{&items};
       items.clear();
     }},
    {"Vec move-assigned over",
     [](int armed, const void*& block) {
       Vec<Bomb> items = bombs();
       block = items.as_ptr();
       Bomb::armed = armed;
       items = Vec<Bomb>();
     }},
    {"Box<Slice>",
     [](int armed, const void*& block) {
       Box<Slice<Bomb>> items = bombs().into_boxed_slice();
       block = items.as_mut_ptr();
       Bomb::armed = armed;
     }},
    {"Rc<Slice>",
     [](int armed, const void*& block) {
       Rc<Slice<Bomb>> items = Rc<Slice<Bomb>>::from(bombs());
       block = block_of(items.get().data());
       Bomb::armed = armed;
     }},
    {"Arc<Slice>",
     [](int armed, const void*& block) {
       Arc<Slice<Bomb>> items = Arc<Slice<Bomb>>::from(bombs());
       Arc<Slice<Bomb>> other = items.clone();
       block = block_of(items.get().data());
       Bomb::armed = armed;
     }},
};

TEST(PanickingDrop, EveryElementIsDroppedOnceAndTheBlockFreed) {
  for (const Row& row : ROWS) {
    for (const int armed : {0, COUNT / 2, COUNT - 1}) {
      SCOPED_TRACE(::testing::Message() << row.owner << ", element " << armed);
      Bomb::reset();
      FreeLog log;
      const void* block = nullptr;
      const auto caught = testing::catch_panic([&] { row.drop(armed, block); });
      EXPECT_TRUE(caught.panicked) << row.owner << ", element " << armed;
      EXPECT_EQ(caught.message, "bomb") << row.owner << ", element " << armed;
      EXPECT_EQ(Bomb::dropped, COUNT) << row.owner << ", element " << armed;
      VESK_EXPECT_FREES(log, block, 1);
    }
  }
  Bomb::reset();
}

template <template <class> class P> void single_value_drops_and_frees() {
  Bomb::reset();
  FreeLog log;
  const void* block = nullptr;
  const auto caught = testing::catch_panic([&] {
    P<Bomb> owner = P<Bomb>::make(7);
    block = &*owner;
    Bomb::armed = 7;
  });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(Bomb::dropped, 1);
  // Box's block is the value's; Rc's and Arc's starts with the counts.
  if constexpr (!::std::is_same_v<P<int>, Box<int>>) block = block_of(block);
  VESK_EXPECT_FREES(log, block, 1);
  Bomb::reset();
}

TEST(PanickingDrop, ASingleValueIsDroppedAndItsBlockFreed) {
  single_value_drops_and_frees<Box>();
  single_value_drops_and_frees<Rc>();
  single_value_drops_and_frees<Arc>();
}

// The strong owners' weak reference must still go when the value's
// destructor panics: the Weak then stops upgrading and frees the block when
// it goes, not before.
template <template <class> class P> void weak_outlives_a_panicking_value() {
  Bomb::reset();
  FreeLog log;
  P<Bomb> owner = P<Bomb>::make(3);
  const void* block = block_of(&*owner);
  auto weak = owner.downgrade();
  Bomb::armed = 3;
  const auto caught = testing::catch_panic([&] { P<Bomb> last = ::std::move(owner); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(Bomb::dropped, 1);
  EXPECT_TRUE(weak.upgrade().is_none());
  EXPECT_EQ(weak.weak_count(), 0u);
  VESK_EXPECT_FREES(log, block, 0);
  { auto gone = ::std::move(weak); }
  VESK_EXPECT_FREES(log, block, 1);
  Bomb::reset();
}

TEST(PanickingDrop, AWeakHandleOutlivesAPanickingValue) {
  weak_outlives_a_panicking_value<Rc>();
  weak_outlives_a_panicking_value<Arc>();
}

} // namespace
} // namespace vesk
