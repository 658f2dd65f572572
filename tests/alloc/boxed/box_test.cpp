// Box: value lifetimes and blocks, empty classes, and the boxed views with
// their conversions, which must hand blocks over without copying.

#include "alloc/src/boxed/box.h"
#include "alloc/src/ffi/c_string.h"
#include "alloc/src/rc/rc.h"
#include "alloc/src/string/string.h"
#include "alloc/src/wtf8/wtf8.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "support/free_log.h"
#include "support/panic.h"
#include "support/sink.h"
#include "support/tracked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vesk {
namespace {

using testing::Counted;
using testing::FreeLog;

template <class T>::std::string debug(const T& value) { return testing::format(format_args<"{:?}">(value)); }
template <class T>::std::string display(const T& value) { return testing::format(format_args<"{}">(value)); }

TEST(Box, DestroysTheValueOnceAndFreesItsBlockOnce) {
  Counted::reset();
  {
    FreeLog log;
    Box<Counted> a = Box<Counted>::make(7);
    const void* block = &*a;
    EXPECT_EQ(Counted::live, 1);
    Box<Counted> b = ::std::move(a); // the source is empty now
    a = Box<Counted>::make(8);       // assigning over an empty box frees nothing
    EXPECT_EQ(b->value, 7);
    EXPECT_EQ(Counted::live, 2);
    b = ::std::move(a); // the 7 goes
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(Counted::destroyed, 1);
    VESK_EXPECT_FREES(log, block, 1);
  }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(Counted::destroyed, 2);
}

TEST(Box, IntoInnerMovesTheValueOutAndFreesTheBlock) {
  Counted::reset();
  FreeLog log;
  Box<Counted> boxed = Box<Counted>::make(5);
  const void* block = &*boxed;
  {
    Counted value = boxed.into_inner();
    EXPECT_EQ(value.value, 5);
    EXPECT_EQ(Counted::live, 1);
    VESK_EXPECT_FREES(log, block, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Box, RawAndLeakedValuesComeBackToTheSameBlock) {
  Counted::reset();
  Box<Counted> boxed = Box<Counted>::make(3);
  Counted* raw = boxed.into_raw();
  EXPECT_EQ(Counted::live, 1);
  Box<Counted> back = Box<Counted>::from_raw(raw);
  EXPECT_EQ(&*back, raw);
  Counted& leaked = back.leak();
  EXPECT_EQ(&leaked, raw);
  EXPECT_EQ(Counted::live, 1); // neither conversion destroyed it
  { Box<Counted> reclaimed = Box<Counted>::from_raw(&leaked); }
  EXPECT_EQ(Counted::live, 0);
}

struct Empty {
  static inline int destroyed = 0;
  ~Empty() { ++destroyed; }
};
struct alignas(64) AlignedEmpty {};

// An empty class takes no block: nothing is allocated or freed for it, and
// its address still has its alignment.
TEST(Box, EmptyClassesTakeNoBlock) {
  Empty::destroyed = 0;
  FreeLog log;
  const void* first;
  {
    Box<Empty> a = Box<Empty>::make();
    Box<AlignedEmpty> b = Box<AlignedEmpty>::make();
    first = &*a;
    EXPECT_EQ(reinterpret_cast<::std::uintptr_t>(&*b) % 64, 0u);
    Box<Empty> c = a.clone();
    EXPECT_EQ(Empty::destroyed, 0);
  }
  EXPECT_EQ(Empty::destroyed, 2);
  VESK_EXPECT_FREES(log, first, 0);
}

struct PanicsOnBuild {
  explicit PanicsOnBuild(int) { core::panicking::panic("no", Location::caller()); }
};

// A constructor that panics leaves no block behind (the leak checker of the
// sanitizer build sees one that stays).
TEST(Box, APanickingConstructorFreesTheBlock) { VESK_EXPECT_PANIC(Box<PanicsOnBuild>::make(1), "no"); }

TEST(Box, CloneEqualityOrderingAndFormsForwardToTheValue) {
  const Box<String> s = Box<String>::make(String::from("tea"));
  const Box<String> copy = s.clone();
  EXPECT_NE(&*copy, &*s);
  EXPECT_TRUE(copy == s);
  EXPECT_TRUE(Box<int>::make(1) < Box<int>::make(2));
  EXPECT_EQ(debug(s), "\"tea\"");
  EXPECT_EQ(display(s), "tea");
  EXPECT_EQ(testing::format(format_args<"{:>5}|{:?}">(s, Box<int>::make(255))), "  tea|255");
}

// The conversions between the growable forms and their boxes keep the
// block: the pointer stays, and the block is exactly the length.
TEST(BoxedView, ExactBuffersHandTheirBlockOverBothWays) {
  {
    Vec<int> v = Vec<int>::with_capacity(3);
    for (int i = 1; i <= 3; ++i) v.push(i);
    const int* block = v.as_ptr();
    Box<Slice<int>> boxed = v.into_boxed_slice();
    EXPECT_EQ(v.len(), 0u);
    EXPECT_EQ(boxed->data(), block);
    EXPECT_EQ(boxed.len(), 3u);
    Vec<int> back = boxed.into_vec();
    EXPECT_EQ(back.as_ptr(), block);
    EXPECT_EQ(back.capacity(), 3u);
    EXPECT_EQ(back.len(), 3u);
  }
  {
    String s = String::with_capacity(5);
    s.push_str("hello");
    const u8* block = s.as_bytes().data();
    Box<Str> boxed = s.into_boxed_str();
    EXPECT_EQ(boxed->data(), block);
    EXPECT_TRUE(*boxed == Str("hello"));
    String back = boxed.into_string();
    EXPECT_EQ(back.as_bytes().data(), block);
    EXPECT_EQ(back.capacity(), 5u);
  }
  {
    // CString storage is exact, so boxing never reallocates.
    CString c = CString::make(Str("abc")).unwrap();
    const char* block = c.as_ptr();
    Box<CStr> boxed = c.into_boxed_c_str();
    EXPECT_EQ(boxed->as_ptr(), block);
    EXPECT_EQ(boxed.len(), 4u); // with the NUL
    CString back = boxed.into_c_string();
    EXPECT_EQ(back.as_ptr(), block);
    EXPECT_EQ(back.capacity(), 4u);
    EXPECT_TRUE(back.as_c_str() == CStr("abc"));
  }
  {
    Wtf8Buf exact = Wtf8Buf::from_str("abc"); // a copy: capacity its length
    const u8* block = exact.as_bytes().data();
    EXPECT_EQ(exact.into_box()->as_bytes().data(), block);

    Wtf8Buf w = Wtf8Buf::from_str("a");
    w.push(0xD800); // grown: boxing gives the spare capacity back
    Box<Wtf8> boxed = w.into_box();
    EXPECT_EQ(boxed.len(), 4u);
    const u8* shrunk = boxed->as_bytes().data();
    Wtf8Buf back = Wtf8Buf::from_box(::std::move(boxed));
    EXPECT_EQ(back.as_bytes().data(), shrunk);
    EXPECT_EQ(back.capacity(), 4u);
    EXPECT_FALSE(back.is_known_utf8());
    EXPECT_TRUE(back.into_string().is_err()); // the surrogate is still there
  }
}

TEST(BoxedView, SpareCapacityIsGivenBackFirst) {
  Vec<int> v = Vec<int>::with_capacity(16);
  v.push(4);
  v.push(5);
  Box<Slice<int>> boxed = v.into_boxed_slice();
  EXPECT_EQ(boxed.len(), 2u);
  EXPECT_EQ((*boxed)[1], 5);
  EXPECT_EQ(boxed.into_vec().capacity(), 2u);

  String s = String::from("xy");
  s.reserve(100);
  Box<Str> text = s.into_boxed_str();
  EXPECT_EQ(text.into_string().capacity(), 2u);

  Box<Slice<int>> none = Vec<int>().into_boxed_slice();
  EXPECT_EQ(none.len(), 0u);
  Vec<int> again = none.into_vec();
  again.push(1); // an adopted empty run grows like a new vector
  EXPECT_EQ(again.len(), 1u);
}

TEST(BoxedView, CopiesFromViewsAndClonesAreSeparateExactBlocks) {
  const CStr literal("nul");
  const Box<CStr> c = Box<CStr>::from(literal);
  EXPECT_NE(c->as_ptr(), literal.as_ptr());
  EXPECT_TRUE(*c == literal);
  EXPECT_EQ(c.len(), 4u);

  const Wtf8 borrowed = Wtf8::from_str("w");
  const Box<Wtf8> w = borrowed.into_box();
  EXPECT_NE(w->as_bytes().data(), borrowed.as_bytes().data());
  EXPECT_TRUE(*w == borrowed);

  Vec<String> words;
  words.push(String::from("a"));
  words.push(String::from("bc"));
  const Box<Slice<String>> boxed = Box<Slice<String>>::from(words);
  const Box<Slice<String>> twin = boxed.clone();
  ASSERT_EQ(twin.len(), 2u);
  EXPECT_NE(twin->data(), boxed->data());
  EXPECT_NE((*twin)[1].as_bytes().data(), words[1].as_bytes().data()); // elements cloned, not shared
  EXPECT_TRUE((*twin)[0] == words[0] && (*twin)[1] == words[1]);
}

TEST(BoxedView, EveryElementIsDestroyedOnce) {
  Counted::reset();
  {
    Vec<Counted> v;
    for (int i = 0; i < 5; ++i) v.emplace(i);
    Box<Slice<Counted>> boxed = v.into_boxed_slice(); // shrinks: moves elements
    const int before = Counted::destroyed;
    Box<Slice<Counted>> twin = boxed.clone();
    EXPECT_EQ(Counted::live, 10);
    twin = Box<Slice<Counted>>::from(Slice<Counted>());
    EXPECT_EQ(Counted::destroyed - before, 5);
    boxed.as_mut_slice()[0].value = 40;
    EXPECT_EQ((*boxed)[0].value, 40);
  }
  EXPECT_EQ(Counted::live, 0);
}

// Copies that panic partway: the copies made so far are destroyed again and
// the block is freed (the sanitizer build's leak check sees a kept block).
struct PanicsOnThirdCopy {
  static inline int live = 0, copies = 0;
  PanicsOnThirdCopy() { ++live; }
  PanicsOnThirdCopy(const PanicsOnThirdCopy&) {
    if (++copies == 3) core::panicking::panic("third copy", Location::caller());
    ++live;
  }
  ~PanicsOnThirdCopy() { --live; }
};

TEST(BoxedView, APanickingCopyUndoesTheCopiesMadeSoFar) {
  PanicsOnThirdCopy items[4];
  VESK_EXPECT_PANIC(Box<Slice<PanicsOnThirdCopy>>::from(Slice<PanicsOnThirdCopy>(items, 4)), "third copy");
  EXPECT_EQ(PanicsOnThirdCopy::live, 4);
  PanicsOnThirdCopy::copies = 0;
  VESK_EXPECT_PANIC(Rc<Slice<PanicsOnThirdCopy>>::from(Slice<PanicsOnThirdCopy>(items, 4)), "third copy");
  EXPECT_EQ(PanicsOnThirdCopy::live, 4);
}

TEST(BoxedView, DebugAndDisplayAreTheViews) {
  Vec<int> v;
  v.push(1);
  v.push(2);
  EXPECT_EQ(debug(v.into_boxed_slice()), "[1, 2]");
  EXPECT_EQ(debug(String::from("q\"t").into_boxed_str()), "\"q\\\"t\"");
  EXPECT_EQ(display(String::from("plain").into_boxed_str()), "plain");
  EXPECT_EQ(debug(CString::make(Str("c\n")).unwrap().into_boxed_c_str()), "\"c\\n\"");
  Wtf8Buf w = Wtf8Buf::from_str("a");
  w.push(0xD800);
  const Box<Wtf8> boxed = w.into_box();
  EXPECT_EQ(debug(boxed), "\"a\\u{d800}\"");
  EXPECT_EQ(display(boxed), "a\xEF\xBF\xBD");
}

} // namespace
} // namespace vesk
