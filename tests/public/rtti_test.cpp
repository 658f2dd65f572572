// A program built with RTTI may derive from the library's interfaces:
// without the type information that vesk/rtti.h supplies, this file does
// not link ("undefined reference to `typeinfo for vesk::...`").

#include "vesk/fmt.h"
#include "vesk/io.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

static_assert(__GXX_RTTI, "this test is compiled with RTTI");

using namespace vesk::prelude;

namespace {

class Sink final : public vesk::fmt::Write {
public:
  vesk::fmt::Result write_str(Str text) override {
    out.append(text.char_data(), text.len());
    return Ok();
  }
  std::string out;
};

// A reader of a fixed text, in pieces of at most three bytes, that also
// seeks and writes, so that every I/O interface is a base.
class Pieces final : public vesk::io::Read, public vesk::io::BufRead, public vesk::io::Write, public vesk::io::Seek {
public:
  explicit Pieces(Str text) : text_(text) {}
  vesk::io::Result<usize> read(SliceMut<u8> bytes) override {
    usize n = text_.len() - at_;
    if (n > 3) n = 3;
    if (n > bytes.len()) n = bytes.len();
    for (usize k = 0; k < n; ++k) bytes[k] = text_.data()[at_ + k];
    at_ += n;
    return Ok(n);
  }
  vesk::io::Result<Slice<u8>> fill_buf() override { return Ok(text_.as_bytes().subslice(at_, text_.len())); }
  void consume(usize amount) override { at_ += amount; }
  vesk::io::Result<usize> write(Slice<u8> bytes) override { return Ok(bytes.len()); }
  vesk::io::Result<u64> seek(vesk::io::SeekOrigin) override { return Ok(u64{at_}); }

private:
  Str text_;
  usize at_ = 0;
};

TEST(Rtti, ProgramClassesDeriveAndCast) {
  Sink sink;
  vesk::fmt::Write& write = sink;
  ASSERT_TRUE(vesk::fmt::write(write, format_args<"{}+{}">(1, "x")).is_ok());
  EXPECT_EQ(sink.out, "1+x");
  EXPECT_EQ(dynamic_cast<Sink*>(&write), &sink);
  EXPECT_EQ(typeid(write), typeid(Sink));

  Pieces pieces("several pieces");
  vesk::io::Read& read = pieces;
  String text;
  ASSERT_TRUE(read.read_to_string(text).is_ok());
  EXPECT_EQ(text.as_str(), Str("several pieces"));
  EXPECT_EQ(dynamic_cast<vesk::io::Seek*>(&read), static_cast<vesk::io::Seek*>(&pieces));
  EXPECT_NE(dynamic_cast<vesk::io::BufRead*>(&read), nullptr);
  EXPECT_NE(dynamic_cast<vesk::io::Write*>(&read), nullptr);
}

} // namespace
