// Rc and Arc, one suite for both: the value is destroyed once when the last
// strong owner goes, the block is freed once when the last Weak goes too,
// and the unique-owner operations see every other handle.

#include "alloc/src/boxed/box.h"
#include "alloc/src/ffi/c_string.h"
#include "alloc/src/rc/rc.h"
#include "alloc/src/string/string.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/wtf8/wtf8.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "support/free_log.h"
#include "support/panic.h"
#include "support/sink.h"
#include "support/tracked.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

using testing::Counted;
using testing::FreeLog;

// The wrapper turns a class template into a plain type, because a GoogleTest type list holds types
// only. A test gets the handle back with `typename TypeParam::template Ptr<T>`, so its body is
// compiled and run once with Rc and once with Arc.
template <template <class> class P> struct Family { template <class T> using Ptr = P<T>; };
using Families = ::testing::Types<Family<Rc>, Family<Arc>>;

// The fixture holds no state. Counters such as those of Counted and Empty are static and outlive a
// test, so a test that reads them has to reset them first.
template <class F> class Shared : public ::testing::Test {};
TYPED_TEST_SUITE(Shared, Families);

template <class T>::std::string debug(const T& value) { return testing::format(format_args<"{:?}">(value)); }
template <class T>::std::string display(const T& value) { return testing::format(format_args<"{}">(value)); }

// The block starts with the two counts, then the value (for alignments up
// to a word's).
const void* block_of(const void* value) { return static_cast<const u8*>(value) - 2 * sizeof(usize); }

TYPED_TEST(Shared, WeakHandlesOutliveTheValueButNotTheBlock) {
  using P = typename TypeParam::template Ptr<Counted>;
  Counted::reset();
  FreeLog log;
  P first = P::make(1);
  // The address must be taken while `first` still owns the value, since `first` is moved from
  // below. With an 8-byte usize the block starts 16 bytes before the value.
  const void* block = block_of(&*first);
  P second = first.clone();
  auto weak = first.downgrade();
  auto weak2 = weak.clone();
  EXPECT_TRUE(P::ptr_eq(first, second));
  EXPECT_EQ(first.strong_count(), 2u);
  EXPECT_EQ(first.weak_count(), 2u);

  { P dropped = ::std::move(first); }
  // Moving a handle into a local of an inner scope releases it at the closing brace. Here that
  // takes the strong count from 2 to 1, and `second` keeps the value alive.
  EXPECT_EQ(Counted::destroyed, 0);
  EXPECT_EQ(weak.strong_count(), 1u);
  {
    // A successful upgrade is a full strong owner, so the count goes from 1 to 2. The scope must
    // end before `second` is given up, or the value would outlive it.
    auto upgraded = weak.upgrade();
    ASSERT_TRUE(upgraded.is_some());
    EXPECT_EQ((*upgraded)->value, 1);
    EXPECT_EQ(second.strong_count(), 2u);
  }

  { P last = ::std::move(second); }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_TRUE(weak.upgrade().is_none());
  EXPECT_EQ(weak.strong_count(), 0u);
  // `weak` and `weak2` both still exist here: once no strong owner is left, the reported weak
  // count is 0 and not the number of handles.
  EXPECT_EQ(weak.weak_count(), 0u);
  VESK_EXPECT_FREES(log, block, 0);

  { auto gone = ::std::move(weak); }
  // `weak2` is now the last handle of any kind, and it alone still keeps the block allocated.
  VESK_EXPECT_FREES(log, block, 0);
  { auto gone = ::std::move(weak2); }
  VESK_EXPECT_FREES(log, block, 1);
  EXPECT_EQ(Counted::destroyed, 1);
}

TYPED_TEST(Shared, WithoutWeakHandlesTheLastOwnerFreesTheBlock) {
  using P = typename TypeParam::template Ptr<Counted>;
  Counted::reset();
  FreeLog log;
  P owner = P::make(2);
  const void* block = block_of(&*owner);
  P other = owner.clone();
  // The new value is built before the assignment releases the old one, and `other` still owns the
  // 2, so two values are live. The next assignment to `other` drops the last owner of the 2, which
  // destroys it and frees its block at once.
  owner = P::make(3); // the 2 keeps one owner
  EXPECT_EQ(Counted::live, 2);
  other = owner.clone();
  EXPECT_EQ(Counted::live, 1);
  VESK_EXPECT_FREES(log, block, 1);
  EXPECT_EQ(other->value, 3);
}

// A class without data members still needs its destructor run once, so the count is kept in a
// static.
struct Empty {
  static inline int destroyed = 0;
  ~Empty() { ++destroyed; }
};

TYPED_TEST(Shared, EmptyClassesAndDefaultWeakHandles) {
  using P = typename TypeParam::template Ptr<Empty>;
  Empty::destroyed = 0;
  {
    P a = P::make();
    auto weak = a.downgrade();
    P b = a.clone();
  }
  // Locals go in reverse order: `b`, then `weak`, then `a`. The Weak is already gone when the last
  // owner releases the value, and two owners still give one destruction.
  EXPECT_EQ(Empty::destroyed, 1);
  // decltype only names the Weak type and does not evaluate the call, so no block is made. The
  // handle is default-constructed and never had a value to upgrade to, and neither has its clone.
  decltype(P::make().downgrade()) never;
  EXPECT_TRUE(never.upgrade().is_none());
  EXPECT_EQ(never.strong_count(), 0u);
  auto still_never = never.clone();
  EXPECT_TRUE(still_never.upgrade().is_none());
}

TYPED_TEST(Shared, GetMutOnlyForTheOnlyOwner) {
  using P = typename TypeParam::template Ptr<int>;
  P p = P::make(1);
  ASSERT_TRUE(p.get_mut().is_some());
  *p.get_mut() = 2;
  EXPECT_EQ(*p, 2);
  {
    P other = p.clone();
    EXPECT_TRUE(p.get_mut().is_none());
  }
  {
    auto weak = p.downgrade();
    // A Weak blocks mutable access although it does not own the value: it could be upgraded while
    // the reference is in use, giving a second owner that sees the writes.
    EXPECT_TRUE(p.get_mut().is_none());
    EXPECT_EQ(p.weak_count(), 1u);
  }
  EXPECT_TRUE(p.get_mut().is_some());
  EXPECT_EQ(p.weak_count(), 0u); // the uniqueness check left the count as it was
}

TYPED_TEST(Shared, MakeMutDuplicatesMovesOrWritesInPlace) {
  using P = typename TypeParam::template Ptr<Counted>;
  Counted::reset();
  {
    // Another strong owner: this one gets a duplicate.
    P a = P::make(1);
    P b = a.clone();
    // `b` shares the value, so make_mut first copies the 1 into a block of its own for `a` and
    // then returns a reference to the copy. The 10 lands there, `b` keeps 1, and each block has
    // one owner.
    a.make_mut().value = 10;
    EXPECT_FALSE(P::ptr_eq(a, b));
    EXPECT_EQ(b->value, 1);
    EXPECT_EQ(a.strong_count(), 1u);
    EXPECT_EQ(b.strong_count(), 1u);
    EXPECT_EQ(Counted::live, 2);
  }
  EXPECT_EQ(Counted::live, 0);
  {
    // Weak handles only: the value moves out and they stop upgrading.
    P a = P::make(2);
    auto weak = a.downgrade();
    // The 2 moves to a new block and `weak` stays with the old one. That is why it no longer
    // upgrades, why `a` reports no weak handles, and why only one value is live.
    a.make_mut().value = 20;
    EXPECT_TRUE(weak.upgrade().is_none());
    EXPECT_EQ(a.weak_count(), 0u);
    EXPECT_EQ(a->value, 20);
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
  {
    // Unique: the same value.
    P a = P::make(3);
    const Counted* before = &*a;
    // With no other handle there is nothing to protect, so the value must stay at its address: no
    // copy and no move.
    EXPECT_EQ(&a.make_mut(), before);
    EXPECT_EQ(a.strong_count(), 1u);
    P b = a.clone(); // the strong count was put back
    EXPECT_EQ(a.strong_count(), 2u);
  }
  EXPECT_EQ(Counted::live, 0);
}

// Moves that panic once armed.
struct FragileMove {
  // The flag is set only around the call under test, so that making the handle and the later
  // checks cannot panic.
  static inline bool armed = false;
  static inline int destroyed = 0;
  int value;
  explicit FragileMove(int v) : value(v) {}
  FragileMove(const FragileMove& o) : value(o.value) {}
  FragileMove(FragileMove&& o) : value(o.value) {
    // The panic leaves the constructor before the object is complete, so the destructor does not
    // run for the target. `destroyed` therefore counts only the original.
    if (armed) core::panicking::panic("move", Location::caller());
  }
  ~FragileMove() { ++destroyed; }
};

// Shared with Weak handles only, make_mut moves the value out after taking
// the strong count to 0. Arc's used to leave it there when the move
// panicked: its owner then never dropped the value, and the count wrapped.
TYPED_TEST(Shared, APanickingMoveInMakeMutLeavesTheOwnerWhole) {
  using P = typename TypeParam::template Ptr<FragileMove>;
  FragileMove::destroyed = 0;
  {
    P owner = P::make(6);
    auto weak = owner.downgrade();
    FragileMove::armed = true;
    VESK_EXPECT_PANIC((void)owner.make_mut(), "move");
    FragileMove::armed = false;
    // These checks need the strong count back at 1 after the unwinding: otherwise the upgrade
    // below would fail and the owner would not destroy its value at the end of the scope.
    EXPECT_EQ(owner.strong_count(), 1u);
    EXPECT_EQ(owner.weak_count(), 1u);
    EXPECT_TRUE(weak.upgrade().is_some());
    EXPECT_EQ(owner->value, 6);
  }
  EXPECT_EQ(FragileMove::destroyed, 1);
}

TYPED_TEST(Shared, TryUnwrapAndIntoInnerTakeTheValueFromTheLastOwner) {
  using P = typename TypeParam::template Ptr<Counted>;
  Counted::reset();
  P a = P::make(4);
  P b = a.clone();
  // `b` also owns the value, so the attempt fails. The error carries the handle itself, so the
  // strong reference passes to `back` and is not lost.
  auto refused = a.try_unwrap();
  ASSERT_TRUE(refused.is_err());
  P back = refused.release_error();
  EXPECT_TRUE(P::ptr_eq(back, b));

  auto weak = back.downgrade();
  // Unlike try_unwrap, into_inner gives its reference up even when it yields nothing. The count
  // drops from 2 to 1, which leaves `b` as the last owner.
  EXPECT_TRUE(back.into_inner().is_none()); // b still owns it
  EXPECT_EQ(Counted::live, 1);
  // A Weak does not stop the last owner from taking the value out. It only stops upgrading
  // afterwards.
  auto taken = b.try_unwrap();
  ASSERT_TRUE(taken.is_ok());
  EXPECT_EQ(taken.value().value, 4);
  EXPECT_TRUE(weak.upgrade().is_none());
  EXPECT_EQ(Counted::live, 1); // only the moved-out value

  P c = P::make(5);
  Option<Counted> inner = c.into_inner();
  ASSERT_TRUE(inner.is_some());
  EXPECT_EQ(inner->value, 5);
}

// Construction never finishes, so there is no value to destroy and no handle that could own the
// block.
struct PanicsOnBuild {
  explicit PanicsOnBuild(int) { core::panicking::panic("no", Location::caller()); }
};

TYPED_TEST(Shared, APanickingConstructorFreesTheBlock) {
  using P = typename TypeParam::template Ptr<PanicsOnBuild>;
  VESK_EXPECT_PANIC(P::make(1), "no");
}

TYPED_TEST(Shared, ViewsAreCopiedIntoTheBlock) {
  using PStr = typename TypeParam::template Ptr<Str>;
  const String source = String::from("shared");
  PStr text = PStr::from(source);
  // Different addresses show that the bytes were copied into the shared block. The clone below has
  // the same address, because it shares that block.
  EXPECT_NE(text->data(), source.as_bytes().data());
  EXPECT_TRUE(*text == Str("shared"));
  PStr again = text.clone();
  EXPECT_EQ(again->data(), text->data());
  EXPECT_EQ(text.strong_count(), 2u);
  EXPECT_TRUE(text == again);

  auto weak = text.downgrade();
  { PStr a = ::std::move(text), b = ::std::move(again); }
  EXPECT_TRUE(weak.upgrade().is_none());

  using PC = typename TypeParam::template Ptr<CStr>;
  const CString owned = CString::make(Str("c")).unwrap();
  const PC c = PC::from(owned);
  EXPECT_TRUE(*c == owned.as_c_str());
  // The length is 2 for "c" because the terminating nul is copied into the block too.
  EXPECT_EQ(c->to_bytes_with_nul().len(), 2u);

  using PS = typename TypeParam::template Ptr<Slice<int>>;
  const PS none = PS::from(Slice<int>());
  // An empty slice still gives a handle that can be dereferenced, with length 0.
  EXPECT_EQ(none->len(), 0u);
}

TYPED_TEST(Shared, EveryElementOfASharedSliceIsDestroyedOnce) {
  using P = typename TypeParam::template Ptr<Slice<Counted>>;
  Counted::reset();
  {
    Vec<Counted> v;
    for (int i = 0; i < 4; ++i) v.emplace(i);
    P shared = P::from(v);
    P other = shared.clone();
    // Passing the vector as an lvalue copies its elements: 4 in the vector and 4 in the block.
    // Clearing the vector leaves the block's 4, which `other` keeps after `shared` is gone.
    EXPECT_EQ(Counted::live, 8);
    v.clear();
    { P gone = ::std::move(shared); }
    EXPECT_EQ(Counted::live, 4);
    EXPECT_EQ((*other)[3].value, 3);
  }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(Counted::destroyed, 8);
}

// A vector given up moves its elements: the texts keep their own blocks,
// where a copy would have cloned them.
TYPED_TEST(Shared, AVectorGivenUpMovesItsElements) {
  using P = typename TypeParam::template Ptr<Slice<String>>;
  Vec<String> words;
  words.push(String::from("moved"));
  words.push(String::from("along"));
  // The address of the text's own bytes is noted before the move. Finding it again in the shared
  // slice proves that the String was moved, since a clone would have other storage.
  const u8* first = words[0].as_bytes().data();
  const P shared = P::from(::std::move(words));
  EXPECT_EQ(words.len(), 0u);
  ASSERT_EQ(shared->len(), 2u);
  EXPECT_EQ((*shared)[0].as_bytes().data(), first);
  EXPECT_TRUE((*shared)[1] == Str("along"));

  using PC = typename TypeParam::template Ptr<Slice<Counted>>;
  Counted::reset();
  {
    Vec<Counted> v;
    for (int i = 0; i < 3; ++i) v.emplace(i);
    const PC counted = PC::from(::std::move(v));
    // Three and not six: the elements now live in the shared block only, and the vector no longer
    // counts them as its own.
    EXPECT_EQ(Counted::live, 3);
    EXPECT_EQ((*counted)[2].value, 2);
  }
  EXPECT_EQ(Counted::live, 0);
}

TYPED_TEST(Shared, DebugAndDisplayForwardToTheValue) {
  using PI = typename TypeParam::template Ptr<int>;
  using PV = typename TypeParam::template Ptr<Vec<int>>;
  using PS = typename TypeParam::template Ptr<Str>;
  const PI number = PI::make(5);
  EXPECT_EQ(debug(number), "5");
  // The width and alignment reach the value's own formatter, which pads "5" with two spaces to
  // three columns.
  EXPECT_EQ(testing::format(format_args<"{:>3}">(number)), "  5");
  Vec<int> v;
  v.push(1);
  v.push(2);
  EXPECT_EQ(debug(PV::make(::std::move(v))), "[1, 2]");
  EXPECT_EQ(debug(PS::from(Str("a\"b"))), "\"a\\\"b\"");
  EXPECT_EQ(display(PS::from(Str("a\"b"))), "a\"b");
  // `number` is alive, yet the Weak prints a fixed text: it does not show a value it does not own.
  EXPECT_EQ(debug(number.downgrade()), "(Weak)");
}

// Counts the copies and moves made of it.
struct Traced {
  static inline int copies = 0, moves = 0;
  int value;
  explicit Traced(int v) : value(v) {}
  Traced(const Traced& o) : value(o.value) { ++copies; }
  Traced(Traced&& o) noexcept : value(o.value) { ++moves; }
};

TYPED_TEST(Shared, FromABoxMovesTheValueOnceAndFreesTheBox) {
  using P = typename TypeParam::template Ptr<Traced>;
  FreeLog log;
  Box<Traced> boxed = Box<Traced>::make(7);
  const void* box_block = boxed.as_ptr();
  // The counters are cleared after the box is made, so that moves made while filling it are not
  // counted.
  Traced::copies = Traced::moves = 0;
  const P shared = P::from(::std::move(boxed));
  EXPECT_EQ(Traced::moves, 1);
  EXPECT_EQ(Traced::copies, 0);
  EXPECT_EQ(shared->value, 7);
  // The box's block is already freed while `shared` is still alive, so the value cannot be living
  // in it.
  VESK_EXPECT_FREES(log, box_block, 1);

  // A boxed slice's elements move: each text keeps its own block.
  using PS = typename TypeParam::template Ptr<Slice<String>>;
  Vec<String> words;
  words.push(String::from("kept"));
  words.push(String::from("block"));
  const u8* text = words[1].as_bytes().data();
  Box<Slice<String>> boxed_words = ::std::move(words).into_boxed_slice();
  const void* slice_block = boxed_words.as_ptr();
  const PS shared_words = PS::from(::std::move(boxed_words));
  ASSERT_EQ(shared_words->len(), 2u);
  EXPECT_EQ((*shared_words)[1].as_bytes().data(), text);
  EXPECT_TRUE((*shared_words)[0] == Str("kept"));
  VESK_EXPECT_FREES(log, slice_block, 1);

  using PT = typename TypeParam::template Ptr<Str>;
  const PT shared_text = PT::from(String::from("boxed text").into_boxed_str());
  EXPECT_EQ(display(shared_text), "boxed text");
}

TYPED_TEST(Shared, ASharedSliceIsWritableOnlyThroughItsOnlyOwner) {
  using P = typename TypeParam::template Ptr<Slice<int>>;
  const int items[] = {1, 2, 3};
  P shared = P::from(Slice<int>(items));
  {
    // The inner scope ends the mutable access before the slice is read again. The write goes to
    // the block's copy, as `items` is const and was only copied from.
    auto writable = shared.get_mut();
    ASSERT_TRUE(writable.is_some());
    (*writable)[1] = 20;
  }
  EXPECT_EQ((*shared)[1], 20);
  {
    const P other = shared.clone();
    EXPECT_TRUE(shared.get_mut().is_none());
  }
  {
    const auto weak = shared.downgrade();
    EXPECT_TRUE(shared.get_mut().is_none());
  }
  EXPECT_TRUE(shared.get_mut().is_some());
}

// `{:p}` shows where the value is: the same for every owner of a block.
TYPED_TEST(Shared, PointerFormattingShowsTheValuesAddress) {
  using P = typename TypeParam::template Ptr<int>;
  using PS = typename TypeParam::template Ptr<Slice<int>>;
  const P number = P::make(5);
  const P other = number.clone();
  EXPECT_EQ(testing::format(format_args<"{:p}">(number)), testing::format(format_args<"{:p}">(&*number)));
  EXPECT_EQ(testing::format(format_args<"{:p}">(other)), testing::format(format_args<"{:p}">(number)));
  // Both handles hold 5, but the temporary lives until the end of the statement, so the two blocks
  // exist at once and must have different addresses.
  EXPECT_NE(testing::format(format_args<"{:p}">(P::make(5))), testing::format(format_args<"{:p}">(number)));
  const int items[] = {1, 2};
  const PS slice = PS::from(Slice<int>(items));
  // A slice handle prints the address of its first element, without the length.
  EXPECT_EQ(testing::format(format_args<"{:p}">(slice)), testing::format(format_args<"{:p}">(slice->data())));

  const Box<int> boxed = Box<int>::make(3);
  EXPECT_EQ(testing::format(format_args<"{:#p}">(boxed)), testing::format(format_args<"{:#p}">(&*boxed)));
  const Box<Slice<int>> boxed_items = Box<Slice<int>>::from(Slice<int>(items));
  EXPECT_EQ(testing::format(format_args<"{:p}">(boxed_items)),
            testing::format(format_args<"{:p}">(boxed_items->data())));
}

TEST(Wtf8Shared, IntoRcAndIntoArcCopyTheBytes) {
  Wtf8Buf w = Wtf8Buf::from_str("x");
  // 0xDC00 is a trailing surrogate with no leading one before it, which WTF-8 can hold and UTF-8
  // cannot. The Debug output below has to write it as an escape.
  w.push(0xDC00);
  const Rc<Wtf8> rc = w.as_slice().into_rc();
  const Arc<Wtf8> arc = w.as_slice().into_arc();
  EXPECT_TRUE(*rc == w.as_slice());
  EXPECT_TRUE(*arc == w.as_slice());
  EXPECT_NE(rc->as_bytes().data(), w.as_bytes().data());
  EXPECT_EQ(debug(arc), "\"x\\u{dc00}\"");
}

} // namespace
} // namespace vesk
