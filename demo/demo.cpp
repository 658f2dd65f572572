// The demo: what the library does so far, as a user would want to see it.
//
//   vesk_demo [TEXT...]    checks each TEXT as UTF-8 (standard input when
//                          there is none) after a tour of the formatter.

#include "vesk/vesk.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

namespace {

using namespace vesk::prelude;
namespace fmt = vesk::fmt;
namespace io = vesk::io;
namespace str = vesk::str;

// Standard output without buffering: the std layer's streams come later.
class Stdout final : public fmt::Write {
public:
  // A write call may take fewer bytes than asked, so the loop moves on by what was taken until
  // nothing is left. A negative return gives up at once with an error, though earlier pieces are
  // already out; an empty text succeeds without a system call.
  fmt::Result write_str(Str text) override {
    const u8* at = text.data();
    usize left = text.len();
    while (left > 0) {
      const ssize_t written = ::write(1, at, left);
      if (written < 0) return Err(fmt::Error{});
      at += written;
      left -= static_cast<usize>(written);
    }
    return Ok();
  }
};

// The sink holds no state of its own: whatever goes through it reaches descriptor 1 before the
// call returns.
Stdout out;

// The result is dropped on purpose, so a failed write to standard output does not stop the tour.
void print(fmt::Arguments args) { (void)fmt::write(out, args); }

// The columns take 12 + 12 + 14 + 34 characters with three spaces between them, which makes 75,
// the width used for the heading and both rules. Changing one column means changing those too.
void numbers_table() {
  print(format_args<"{:^75}\n">(Str("one engine: every radix, width, fill and sign")));
  print(format_args<"{:>12} {:>12} {:>14} {:>34}\n">(Str("decimal"), Str("hex"), Str("octal"), Str("binary")));
  print(format_args<"{:-<75}\n">(Str("")));
  // The largest value sets the last column: 4294967295 needs 32 binary digits, and its 0b prefix
  // brings that to the full width of 34.
  const u32 values[] = {0, 7, 42, 255, 4096, 65535, 1000000, 4294967295u};
  for (const u32 value : values) print(format_args<"{:>12} {:>#12x} {:>#14o} {:>#34b}\n">(value, value, value, value));
  print(format_args<"{:-<75}\n\n">(Str("")));

  print(format_args<"u128 max      {}\n">(~u128{0}));
  // The lowest i64 is built as a subtraction because 9223372036854775808 does not fit in a signed
  // 64-bit literal, and the minus sign is not part of a literal.
  print(format_args<"i64 min       {}\n">(i64{-9223372036854775807 - 1}));
  print(format_args<"i8 -1         {} is {:#x} and {:#b} as bits\n">(i8{-1}, i8{-1}, i8{-1}));
  print(format_args<"zero padded   {:+08}  {:#010x}  {:08.3e}\n">(-1234, 0xBEEF, 123456));
  print(format_args<"fill, align   [{:*^9}] [{:-<7}] [{:>6}]\n">(42, Str("left"), Char(U'é')));
  print(format_args<"scientific    {:e}  {:.2e}  {:E}  {:.3e}\n">(1234, 1245, 1200u, 0));
  print(format_args<"precision     [{:.3}] [{:>8.2}]\n">(Str("héllo"), Str("wörld")));
  print(format_args<"debug as hex  {:x?} {:#X?}\n">(255, 255));
  // Numbers followed by $ name arguments by index, counted from 0: 1$ takes the 5 as the width for
  // "w", and 3$ takes the 3 as the precision for "precise".
  print(format_args<"from arguments [{:>1$}] [{2:.3$}] [{:.*}]\n">(Str("w"), 5, Str("precise"), 3));
  // The address belongs to a local array, so this output can differ from run to run.
  const u32* pointer = &values[0];
  print(format_args<"pointer       {:p}  {:#p}\n\n">(pointer, pointer));
}

// Each number is formatted into a temporary String whose text is copied onto the line before the
// temporary dies at the end of that statement. The result is "5 squares: 1 4 9 16 25", 22 bytes,
// so the capacity printed is at least that.
void heap_and_text() {
  String line = format(format_args<"{} squares:">(5));
  Vec<u64> squares;
  for (u64 k = 1; k <= 5; ++k) squares.push(k * k);
  for (const u64 square : squares.as_slice()) line.push_str(format(format_args<" {}">(square)).as_str());
  print(format_args<"owned text   {} (capacity {})\n">(line.as_str(), line.capacity()));
  // The sample text holds cases that a letter-by-letter mapping gets wrong: by Unicode's rules ß
  // becomes the two letters SS in upper case, and a Σ that ends a word becomes ς in lower case.
  print(format_args<"case mapping {} -> {} / {}\n">(Str("Straße ΣΊΣΥΦΟΣ"),
                                                    vesk::string::to_uppercase("Straße ΣΊΣΥΦΟΣ").as_str(),
                                                    vesk::string::to_lowercase("Straße ΣΊΣΥΦΟΣ").as_str()));
}

// Owning pointers: a boxed text keeps its block, a shared text counts its
// owners, and a weak reference outlives the value but cannot bring it back.
void owning_pointers() {
  String word = String::from("boxed");
  // The address is noted before the conversion below takes the text out of word; afterwards it
  // serves for comparison and is not read through.
  const void* block = word.as_bytes().data();
  const vesk::boxed::Box<Str> boxed = word.into_boxed_str();
  print(format_args<"boxed text   {:?}, {} bytes, same block: {}\n">(boxed, boxed->len(),
                                                                     boxed->data() == block ? Str("yes") : Str("no")));
  // unwrap relies on the literal having no NUL inside it. Five characters and the terminator make
  // six bytes.
  const vesk::boxed::Box<str::CStr> c_text = vesk::string::CString::make(Str("for C")).unwrap().into_boxed_c_str();
  print(format_args<"             {:?} with its NUL: {} bytes\n">(c_text, c_text.len()));

  vesk::boxed::Arc<Str> shared = vesk::boxed::Arc<Str>::from(Str("shared text"));
  // With this clone the value has two owners, shared and second; the weak reference made next is
  // counted apart from them.
  const vesk::boxed::Arc<Str> second = shared.clone();
  auto weak = shared.downgrade();
  print(format_args<"shared text  {} owned {} times, {} weak\n">(shared, shared.strong_count(), shared.weak_count()));
  { vesk::boxed::Arc<Str> first = ::std::move(shared); }
  // The count is read ahead of the print because a successful upgrade creates a temporary owner
  // that lives to the end of its statement. Arguments are evaluated in no fixed order, so reading
  // it there could give 2 instead of 1.
  const usize left = second.strong_count();
  print(format_args<"             one owner gone: {} left, upgrade {}\n">(
      left, weak.upgrade().is_some() ? Str("works") : Str("fails")));
  vesk::boxed::Rc<Vec<u32>> numbers = vesk::boxed::Rc<Vec<u32>>::make();
  // The push happens while numbers is the one reference to the vector, before the observer below
  // is made.
  numbers.make_mut().push(3);
  auto observer = numbers.downgrade();
  print(format_args<"             {:?} then the last owner goes: ">(numbers));
  { vesk::boxed::Rc<Vec<u32>> last = ::std::move(numbers); }
  // This finishes the line begun above. The only owner was moved into a block and died there, so
  // the upgrade finds no value, while the observer itself can still be printed.
  print(format_args<"upgrade {}, {:?}\n\n">(observer.upgrade().is_some() ? Str("works") : Str("fails"), observer));
}

// Searching text: every position found is a character boundary.
void searching_text() {
  const Str line = "  naïve key = value with spaces ; comment  ";
  // From here on body, setting, key and value are views into the same literal, so nothing is
  // copied and offsets between them make sense.
  const Str body = line.trim();
  const Str setting = *str::split(body, Char(U';')).next();
  // The first piece is "naïve key" and the second "value with spaces" once trimmed. Both results
  // of next are dereferenced unchecked, so the setting must contain an equals sign.
  auto halves = str::split(setting, Char(U'='));
  const Str key = halves.next()->trim();
  const Str value = halves.next()->trim();
  print(format_args<"search       [{}] -> key [{}], value [{}]\n">(line, key, value));
  // The range is found from where value lies inside body, so value has to be a view into body and
  // not an equal copy. The ï takes two bytes, which puts value at 13..30 although only 12
  // characters come before it.
  const auto range = *str::substr_range(body, value);
  print(format_args<"             \"value\" at byte {}, last 'e' at {}, value spans {}..{}\n">(
      *body.find("value"), *body.rfind(Char(U'e')), range.start, range.end));
  print(format_args<"             words from the end:">());
  auto words = str::rsplit("one two three", Char(U' '));
  // The pieces come out as three, two, one; the loop ends at the first empty option.
  for (auto word = words.next(); word.is_some(); word = words.next()) print(format_args<" {}">(*word));
  print(format_args<"\n             replace: {} / {}\n\n">(vesk::string::replace("a-b-c", "-", " + ").as_str(),
                                                           vesk::string::replace("ab", "", "|").as_str()));
}

// Sorting in place: the stable sort keeps equal keys in their order, the
// unstable one allocates nothing, and a comparison that is not a total
// order never costs an element.
void sorting() {
  struct Task {
    u32 priority;
    Str name;
  };
  // Two priorities occur twice, so the order among equals shows: a stable sort gives plan, read,
  // write, test, ship.
  Task tasks[] = {{2, "write"}, {1, "plan"}, {2, "test"}, {1, "read"}, {3, "ship"}};
  // The length is given by hand and must match the array. The comparison is strict, so equal
  // priorities answer false both ways and count as ties.
  vesk::slice::sort_by(SliceMut<Task>(tasks, 5), [](const Task& a, const Task& b) { return a.priority < b.priority; });
  print(format_args<"sort         stable by priority:">());
  for (const Task& task : tasks) print(format_args<" {} {}">(task.priority, task.name));
  u64 numbers[] = {5, 3, 9, 1, 7, 3};
  vesk::slice::sort_unstable(SliceMut<u64>(numbers, 6));
  print(format_args<"\n             unstable: {:?}\n">(Slice<u64>(numbers, 6)));
  // A comparison that answers true for both orders of a pair is not an ordering. The sort may
  // panic over it or finish in some order, and catch_unwind lets the demo report either.
  const auto broken = vesk::panic::catch_unwind(
      [&] { vesk::slice::sort_unstable_by(SliceMut<u64>(numbers, 6), [](u64, u64) { return true; }); });
  // The sum starts from 5 + 3 + 9 + 1 + 7 + 3 = 28 and has to stay 28 however the elements were
  // moved; a lost or doubled element would normally change it.
  u64 sum = 0;
  for (const u64 number : numbers) sum += number;
  print(format_args<"             an always-true comparison: {}, and the elements still sum to {}\n\n">(
      broken.is_err() ? Str("detected") : Str("a permutation"), sum));
}

// The ordered map: platform-string keys in byte order, entries, borrowed
// look-ups, and a million keys in nodes of eleven.
void ordered_map() {
  vesk::collections::BTreeMap<vesk::string::Wtf8Buf, usize> environment;
  // Keys compare as bytes, so upper case sorts before lower case: HOME comes before Home, then
  // LANG and PATH. Each value is the length of its name, 4 for these.
  const Str names[] = {"PATH", "HOME", "LANG", "Home"};
  for (const Str name : names) (void)environment.insert(vesk::string::Wtf8Buf::from_str(name), name.len());
  print(format_args<"ordered map  {:?}\n">(environment));
  // TERM is not in the map yet, so or_insert puts in 0 and the addition makes it 7; an existing
  // entry would have been raised by 7 instead.
  environment.entry(vesk::string::Wtf8Buf::from_str("TERM")).or_insert(0) += 7;
  (void)environment.remove(vesk::string::Wtf8::from_str("LANG"));
  print(format_args<"             after an entry and a removal: {:?}\n">(environment));
  vesk::collections::BTreeMap<u64, u64> squares;
  // The keys arrive in ascending order, so each insertion goes at the right-hand end of the tree.
  // The last square is 999998000001, which needs the 64-bit value type.
  for (u64 i = 0; i < 1000000; ++i) (void)squares.insert(i, i * i);
  print(format_args<"             {} entries, 999999 -> {}\n\n">(squares.len(), *squares.get(u64{999999})));
}

// Text to numbers: a value or an error with its fixed message, never a
// crash. Floats are shown with their bits, which say the rounding exactly.
void parsing_numbers() {
  print(format_args<"integers\n">());
  // The list mixes plain and signed numbers with three failures: no digits at all, a stray letter,
  // and twenty digits where the largest i64 has nineteen.
  const Str integers[] = {"42", "-17", "+7", "", "12x", "99999999999999999999"};
  for (const Str text : integers) {
    const auto parsed = vesk::num::from_str<i64>(text);
    if (parsed.is_ok())
      print(format_args<"  {:>22} -> {}\n">(text, parsed.value()));
    else
      print(format_args<"  {:>22} -> {} ({:?})\n">(text, parsed.error(), parsed.error()));
  }
  // The value is taken without a check because the text is a constant known to fit: it equals
  // 9223372036854775807.
  print(format_args<"  hexadecimal 7fffffffffffffff -> {}\n">(
      vesk::num::from_str_radix<u64>("7fffffffffffffff", 16).value()));
  // The error is read directly, which holds because 300 is above 255, the largest u8.
  print(format_args<"  300 as u8 -> {:?}\n">(vesk::num::try_from_int<u8>(300).error()));
  print(format_args<"floats (correctly rounded, as bits)\n">());
  // Hard cases for rounding and range: 1e23 has no exact binary64 form, 4.9e-324 is the smallest
  // value above zero, 1e400 lies beyond the largest finite one, and 1.5e lacks its exponent
  // digits.
  const Str floats[] = {"0.1", "1e23", "-inf", "4.9e-324", "1e400", "", "1.5e"};
  for (const Str text : floats) {
    const auto parsed = vesk::num::parse_f64(text);
    if (parsed.is_ok())
      print(
          format_args<"  {:>10} -> {:#018x} ({:e})\n">(text, __builtin_bit_cast(u64, parsed.value()), parsed.value()));
    else
      print(format_args<"  {:>10} -> {}\n">(text, parsed.error()));
  }
  // Exactly halfway between two binary32 values: the tie goes to even.
  print(format_args<"  524288.03125 as f32 -> {:#x}\n">(
      __builtin_bit_cast(u32, vesk::num::parse_f32("524288.03125").value())));
}

// Floats: the shortest text that reads back as the same value, or exactly
// rounded digits at a precision, in fixed or exponential form.
void float_text() {
  print(format_args<"float text (shortest round trip, or exactly rounded)\n">());
  const f64 values[] = {0.1, 1.0 / 3.0, 1e21, 1e-7, -0.0, 6.02214076e23};
  // A width is a minimum and not a limit: 1e21 with three decimals takes 26 characters and pushes
  // past its column of 10.
  for (const f64 value : values)
    print(format_args<"  {:>22} | {:>22?} | {:>24e} | {:>10.3}\n">(value, value, value, value));
  // The f suffix keeps the second sum in binary32, where it rounds to the same value as 0.3f. The
  // binary64 sum misses 0.3 and needs 0.30000000000000004 to read back.
  print(format_args<"  0.1 + 0.2 = {}, 0.1f + 0.2f = {}\n">(0.1 + 0.2, 0.1f + 0.2f));
  // Both numbers are exact in binary, so they are true ties at the second decimal: 0.125 goes down
  // to 0.12 and 0.375 up to 0.38.
  print(format_args<"  0.125 and 0.375 to two places (halves go to even): {:.2} {:.2}\n">(0.125, 0.375));
  // The binary64 value nearest to 0.1 has 55 decimals, so 60 places show it in full and end in
  // five zeros.
  print(format_args<"  0.1 exactly: {:.60}\n">(0.1));
  // The bit patterns give 65504, the largest finite binary16 value, and 1 + 1/1024, the next value
  // after 1.
  print(format_args<"  f16 65504 and its smallest step up from 1: {} {}\n">(f16::from_bits(0x7BFF),
                                                                            f16::from_bits(0x3C01)));
  print(format_args<"  padded: [{:+010.3}] [{:^9}] [{:E}]\n">(-2.5, 1.5, 1234.5));
}

// Takes the outcome of catch_unwind by value so that the payload can be moved out of it. A
// computation that did not panic prints nothing, so a missing line means the expected panic never
// came.
template <class R> void print_caught(R result) {
  if (result.is_ok()) return;
  // The payload stays in a named local while its text is printed, since that text is looked up
  // through a reference to it.
  const vesk::panic::Payload payload = result.release_error();
  print(format_args<"caught panic \"{}\"\n">(vesk::panic::payload_as_str(payload.as_ref())));
}

// Panics deep in a computation, caught: each report goes to standard error
// with the line that failed, and the payload comes back to the caller.
void caught_panics() {
  const Vec<int> empty;
  // The é fills bytes 3 and 4, so a cut at byte 4 falls inside a character, which is what the
  // second call below provokes.
  const Str word = "café";
  print_caught(vesk::panic::catch_unwind([&] { return empty.as_slice()[3]; }));
  print_caught(vesk::panic::catch_unwind([&] { return word.substr(0, 4).len(); }));
  print_caught(vesk::panic::catch_unwind([] {
    const int items[5] = {1, 2, 3, 4, 5};
    // The range includes its end, so 0 to 5 asks for six elements of an array that has five.
    return Slice<int>(items, 5).subslice(vesk::ops::RangeInclusive{0, 5}).len();
  }));
  print(format_args<"\n">());
}

// An error of the program's own that shares its line number with whoever
// asks, and names the OS error behind it.
struct ConfigError {
  u32 line;
  io::Error cause;
  // The reference pairs the address of cause with the table of operations for its type. It points
  // into this object, so it must not be used after the ConfigError has moved or died.
  Option<io::ErrorRef> source() const { return io::ErrorRef(&cause, io::error_vtable_of<io::Error>()); }
  // The value is offered under its exact type: a caller has to ask for u32, as io_errors does, to
  // receive the line number.
  void provide(vesk::error::Request& request) const { request.provide_value<u32>(line); }
};

} // namespace

// The unnamed namespace is closed above because a specialisation of a vesk::fmt template has to be
// declared in a namespace that encloses vesk::fmt. ConfigError stays visible here as part of the
// same file.
template <> struct vesk::fmt::Display<ConfigError> {
  static Result fmt(const ConfigError& e, Formatter& f) {
    return f.write_fmt(format_args<"bad setting on line {}">(e.line));
  }
};
// The field names are plain strings next to their values, so a renamed or added field has to be
// carried over by hand.
template <> struct vesk::fmt::Debug<ConfigError> {
  static Result fmt(const ConfigError& e, Formatter& f) {
    return f.debug_struct_field2_finish("ConfigError", "line", e.line, "cause", e.cause);
  }
};

namespace {

void io_errors() {
  print(format_args<"I/O errors:\n">());
  auto made = io::pipe();
  if (made.is_err()) {
    print(format_args<"  pipe: {}\n">(made.error()));
    return;
  }
  io::Pipe pipe = ::std::move(made).release_value();
  // The first six bytes are valid UTF-8, "café" and a space; 0xFF can never occur in UTF-8. Seven
  // bytes fit in the pipe's buffer, so writing them all before anyone reads does not block.
  const u8 bytes[] = {'c', 'a', 'f', 0xC3, 0xA9, ' ', 0xFF};
  (void)pipe.writer.write_all(Slice<u8>(bytes, sizeof bytes));
  // Reading from the end that only writes: the kernel's own error.
  u8 byte;
  if (::read(pipe.writer.as_fd().as_raw_fd(), &byte, 1) < 0) {
    // The error is fetched straight after the failed read, before a print: printing makes system
    // calls of its own, which could replace the stored error number.
    const io::Error os = io::last_os_error();
    print(format_args<"  read from a write end: {}\n    kind {:?}, {:?}\n">(os, os.kind(), os));
  }
  { io::PipeWriter closed = ::std::move(pipe.writer); }
  String text;
  // The write end was closed just above. With it open the read would never see the end of the
  // stream and would wait forever. The trailing 0xFF then makes the text invalid.
  const auto read = pipe.reader.read_to_string(text);
  if (read.is_err()) print(format_args<"  read_to_string of bytes ending in FF: {:?}\n">(read.error()));

  // The ConfigError becomes the payload of a general I/O error and carries a cause of its own:
  // number 2 is ENOENT on Linux.
  const io::Error custom = io::new_error(io::ErrorKind::InvalidData, ConfigError{12, io::from_raw_os_error(2)});
  // The reference borrows from custom, which therefore has to stay alive through the print below.
  // Dereferencing the option is right because this error was built with a payload.
  const io::ErrorRef payload = *custom.get_ref();
  print(format_args<"  a program's own error: {} (kind {:?}, line {:?} by request)\n    {:?}\n    caused by: {}\n">(
      custom, custom.kind(), payload.request_value<u32>(), custom, *payload.source()));
  print(format_args<"\n">());
}

void randomness_and_processor() {
  print(format_args<"Randomness and the processor:\n">());
  // The bytes and the seed keys below come from a random source, so this part of the output
  // changes between runs.
  u8 bytes[8];
  vesk::random::SystemRng::fill_bytes(SliceMut<u8>(bytes, sizeof bytes));
  print(format_args<"  8 secure random bytes: {:02x?}\n">(Slice<u8>(bytes, sizeof bytes)));
  const vesk::random::RandomState seed = vesk::random::RandomState::make();
  print(format_args<"  a hash table seed: {:?} (keys {:#018x}, {:#018x})\n">(seed, seed.k0(), seed.k1()));
  print(format_args<"  this processor runs:">());
  for (vesk::arch::Feature feature :
       {vesk::arch::Feature::sse4_2, vesk::arch::Feature::avx2, vesk::arch::Feature::bmi2, vesk::arch::Feature::avx512f,
        vesk::arch::Feature::sha, vesk::arch::Feature::amx_tile})
    print(format_args<" {}{}">(vesk::arch::is_detected(feature) ? Str("+") : Str("-"), vesk::arch::to_str(feature)));
  print(format_args<"\n\n">());
}

void paths_and_files() {
  print(format_args<"Paths and files:\n">());
  const vesk::path::Path p("/usr//lib/./vesk/libvesk.so.1/");
  print(format_args<"  {:?}\n    {:?}\n">(p, p.components()));
  print(format_args<"    parent {:?}, file name {:?}, extension {:?}\n">(p.parent(), p.file_name(), p.extension()));
  // Joining and changing the extension turn this into /etc/vesk/app.toml by editing text; the file
  // need not exist.
  vesk::path::PathBuf config = vesk::path::Path("/etc/vesk").join("app.conf");
  (void)config.set_extension("toml");
  print(format_args<"  {} == /etc//vesk/./app.toml: {}\n">(config.display(),
                                                           config == vesk::path::Path("/etc//vesk/./app.toml")));
  // Two names are followed by three steps up, so the last step would climb above the starting
  // point and has nothing left to cancel.
  auto normal = vesk::path::Path("a/b/../../..").normalize_lexically();
  if (normal.is_err()) print(format_args<"  a/b/../../..: {}\n">(normal.error()));

  vesk::path::PathBuf made = vesk::env::temp_dir();
  made.push(vesk::path::Path("vesk-demo-file.txt"));
  // The name is the same in each run, so truncate clears whatever an interrupted run may have left
  // behind.
  auto file = vesk::fs::OpenOptions().read(true).write(true).create(true).truncate(true).open(made);
  if (file.is_err()) {
    print(format_args<"  open {}: {}\n">(made.display(), file.error()));
    return;
  }
  // The handle has to be a local of its own, because it is used through the rest of the function
  // and holds the lock. The length 12 below counts the newline and leaves out the terminating NUL.
  vesk::fs::File f = ::std::move(file).release_value();
  (void)f.write_all(Slice<u8>(reinterpret_cast<const u8*>("hello, file\n"), 12));
  print(format_args<"  {:?}\n">(f));
  auto meta = f.metadata();
  if (meta.is_ok()) print(format_args<"  {:?}\n">(meta.value()));
  // A second handle to the same file is needed to show a conflict: f takes the lock, and the
  // attempt through other is refused at once instead of waiting.
  vesk::fs::File other = vesk::fs::File::open(made).unwrap();
  (void)f.lock();
  auto blocked = other.try_lock();
  if (blocked.is_err()) print(format_args<"  second lock: {}\n">(blocked.error()));
  auto bad = vesk::fs::OpenOptions().append(true).truncate(true).open(made);
  if (bad.is_err()) print(format_args<"  append + truncate: {}\n">(bad.error()));
  auto missing = vesk::fs::exists(vesk::path::Path("/no/such/file"));
  // value is read only when the query succeeded, so a failed query also prints as false.
  print(format_args<"  exists(/no/such/file): {:?}\n">(missing.is_ok() && missing.value()));
  // unlink wants a NUL-terminated path, so the bytes are copied into a CString first. Both handles
  // are still open at this point; on Linux that is allowed, since only the name goes away now.
  const auto name = vesk::alloc::ffi::CString::make(made.as_bytes());
  if (name.is_ok()) ::unlink(name.value().as_c_str().as_ptr());
  print(format_args<"\n">());
}

// Valid input is printed whole with its byte and character counts. Otherwise the error is shown
// and the same bytes are walked again, piece by piece.
void check_utf8(Slice<u8> bytes) {
  const auto checked = str::from_utf8(bytes);
  if (checked.is_ok()) {
    const Str text = checked.value();
    print(format_args<"  valid UTF-8: {} bytes, {} characters: {}\n">(text.len(), str::count_chars(text), text));
    return;
  }
  print(format_args<"  not UTF-8: {}\n">(checked.error()));
  print(format_args<"  read lossily:">());
  str::Utf8Chunks chunks(bytes);
  while (true) {
    // Each chunk is a valid stretch followed by the invalid bytes that ended it, and either side
    // may be empty. For "café " and a final 0xFF that is one stretch of six bytes and one invalid
    // byte.
    const auto chunk = chunks.next();
    if (chunk.is_none()) break;
    if (!chunk->valid().is_empty()) print(format_args<" \"{}\"">(chunk->valid()));
    if (!chunk->invalid().is_empty()) print(format_args<" <{} invalid byte(s) -> \uFFFD>">(chunk->invalid().len()));
  }
  print(format_args<"\n">());
}

// Bytes to descriptor 1, counting the write calls that reach it.
int stdout_writes = 0;
// The counter lives outside the class because the LineWriter owns its StdoutBytes and destroys it
// before the count is printed.
class StdoutBytes final : public io::Write {
public:
  // A short write is reported as the number of bytes taken and left to the caller to continue;
  // this method does not loop.
  io::Result<usize> write(Slice<u8> bytes) override {
    ++stdout_writes;
    const ssize_t written = ::write(1, bytes.data(), bytes.len());
    if (written < 0) return Err(io::Error(io::ErrorKind::Other));
    return Ok(static_cast<usize>(written));
  }
};

VESK_THREAD_LOCAL(u64, LINES_WRITTEN, 0);

void threads_and_buffers() {
  print(format_args<"\nthe current thread and buffered lines:\n">());
  const vesk::thread::Thread me = vesk::thread::current();
  print(format_args<"  {:?}, kernel id {}\n">(me, me.os_id().is_some() ? *me.os_id() : 0));
  const auto parallel = vesk::thread::available_parallelism();
  if (parallel.is_ok()) print(format_args<"  threads that can run in parallel here: {}\n">(parallel.value()));
  {
    // The inner block matters: leaving it destroys the writer, which sends out the unfinished last
    // line, and only then is the number of writes final.
    io::LineWriter<StdoutBytes> lines{StdoutBytes()};
    // Pieces of one line reach the descriptor together, once the newline
    // comes; the unfinished last line waits until the writer goes.
    for (const Str piece : {Str("  pieces "), Str("of "), Str("one line\n  and a second"), Str(", finished\n"),
                            Str("  a last line, written when the writer is destroyed")})
      (void)lines.write_all(piece.as_bytes<u8>());
    // The 3 is counted by hand from the pieces above: two lines that end in a newline and one that
    // does not. It has to follow any change to them.
    LINES_WRITTEN.with([](u64& n) { n += 3; });
  }
  // The text starts with a newline because the last buffered line ended without one.
  print(format_args<"\n  {} lines in {} writes to the descriptor\n">(LINES_WRITTEN.get(), stdout_writes));
}

// Locks and one-time initialisation: threads share a counter under a
// Mutex, a held lock refuses a non-blocking attempt, and the statics
// compute their values once, on first use.
vesk::sync::Mutex<u64> SHARED_COUNT;
vesk::sync::OnceLock<String> GREETING;
// A plain integer is enough here, because the initialiser that raises it runs on the main thread.
u32 greeting_runs = 0;
// The function given here is stored and runs at the first dereference, in locks_and_once. The sum
// is 338350.
vesk::sync::LazyLock<u64> SQUARES_SUM([] {
  u64 sum = 0;
  for (u64 i = 1; i <= 100; ++i) sum += i * i;
  return sum;
});

void* count_up(void*) {
  // The guard returned by lock is a temporary that lives to the end of the statement, so the read,
  // the addition and the store all happen under the lock. Without that, increments from other
  // threads could be lost.
  for (int i = 0; i < 10000; ++i) *SHARED_COUNT.lock().unwrap() += 1;
  return nullptr;
}

void locks_and_once() {
  pthread_t threads[4];
  for (pthread_t& thread : threads) (void)pthread_create(&thread, nullptr, count_up, nullptr);
  for (pthread_t& thread : threads) (void)pthread_join(thread, nullptr);
  // All four threads have been joined, so the total is final: 40000.
  print(format_args<"mutex        4 threads x 10000 increments: {}\n">(*SHARED_COUNT.lock().unwrap()));

  // (This program is built without exceptions, so a panic here would skip
  // the guard's destructor: the demo shows a held lock instead of a
  // poisoned one.)
  vesk::sync::Mutex<u32> settings(7);
  {
    auto held = settings.lock().unwrap();
    // try_lock returns instead of waiting. A plain lock here would wait for a guard held by this
    // very thread.
    auto attempt = settings.try_lock();
    print(format_args<"             try_lock while held: {}\n">(attempt.error()));
  }
  // Leaving the block above destroyed the guard, so this attempt succeeds and reads the 7.
  print(format_args<"             released: try_lock gets {}\n">(*settings.try_lock().unwrap()));

  for (int call = 0; call < 3; ++call) {
    (void)GREETING.get_or_init([] {
      // The first of the three calls runs this; the others find the text in place, so the counter
      // stays at 1.
      ++greeting_runs;
      return String::from("computed once");
    });
  }
  print(format_args<"once         {:?} after 3 calls, initialiser ran {} time\n">(*GREETING.get(), greeting_runs));
  print(format_args<"             sum of squares up to 100, computed on first use: {}\n\n">(*SQUARES_SUM));
}

void directories_and_copies() {
  print(format_args<"Directories, copies and links:\n">());
  vesk::path::PathBuf root = vesk::env::temp_dir();
  // The fixed name lets the call below clear a tree left by an earlier run, so the listing and the
  // copies start from an empty place. Its result is ignored because there is usually nothing to
  // remove.
  root.push(vesk::path::Path("vesk-demo-tree"));
  (void)vesk::fs::remove_dir_all(root);
  const auto made = vesk::fs::create_dir_all(root.join("a/b/c"));
  if (made.is_err()) {
    print(format_args<"  create_dir_all: {}\n">(made.error()));
    return;
  }
  const auto file = root.join("a/notes.txt");
  (void)vesk::fs::write(file, Slice<u8>(reinterpret_cast<const u8*>("kernel copies\n"), 14));
  const auto copied = vesk::fs::copy(file, root.join("a/b/copy.txt"));
  if (copied.is_ok()) print(format_args<"  copied {} bytes\n">(copied.value()));
  // Source and target are the same file here. The contents are needed again below, where the file
  // is sent through the pipe.
  const auto onto_itself = vesk::fs::copy(file, file);
  if (onto_itself.is_err()) print(format_args<"  copy onto itself: {}\n">(onto_itself.error()));
  // A stream copy: the file into a pipe, moved by sendfile.
  auto source = vesk::fs::File::open(file);
  auto made_pipe = io::pipe();
  if (source.is_ok() && made_pipe.is_ok()) {
    vesk::fs::File from = ::std::move(source).release_value();
    io::Pipe pipe = ::std::move(made_pipe).release_value();
    // The 14 bytes fit in the pipe's buffer, so the copy finishes although nobody reads yet. The
    // writer is then closed, so that the read that follows meets the end of the stream.
    const auto sent = io::copy(from, pipe.writer);
    { io::PipeWriter closed = ::std::move(pipe.writer); }
    String through;
    (void)pipe.reader.read_to_string(through);
    if (sent.is_ok()) print(format_args<"  io::copy into a pipe: {} bytes, {:?}\n">(sent.value(), through));
  }
  (void)vesk::fs::symlink(vesk::path::Path("/etc"), root.join("a/to_etc"));
  auto listing = vesk::fs::read_dir(root.join("a"));
  if (listing.is_ok()) {
    // Directory entries come in no promised order, so b, notes.txt and to_etc may be listed
    // differently from one system to another.
    for (auto entry : listing.value()) {
      if (entry.is_err()) continue;
      const auto kind = entry.value().file_type();
      // An entry whose type cannot be read prints as neither a directory nor a link.
      const bool is_dir = kind.is_ok() && kind.value().is_dir(), is_link = kind.is_ok() && kind.value().is_symlink();
      print(format_args<"  {:?} dir: {} link: {}\n">(entry.value().file_name(), is_dir, is_link));
    }
  }
  const auto target = vesk::fs::read_link(root.join("a/to_etc"));
  if (target.is_ok()) print(format_args<"  a/to_etc -> {}\n">(target.value().display()));
  const auto text = vesk::fs::read_to_string(root.join("a/b/copy.txt"));
  if (text.is_ok()) print(format_args<"  copy.txt holds {:?}\n">(text.value()));
  // The link to /etc goes, /etc stays.
  const auto removed = vesk::fs::remove_dir_all(root);
  print(
      format_args<"  remove_dir_all: {}, /etc still there: {}\n">(removed.is_ok(), vesk::path::Path("/etc").is_dir()));
  const auto exe = vesk::env::current_exe();
  if (exe.is_ok()) print(format_args<"  running {}\n">(exe.value().display()));
  print(format_args<"\n">());
}

// The process environment, and a panic hook that adds a line of its own to
// the default report.
void environment_and_hooks() {
  print(format_args<"The environment:\n  {:?}\n">(vesk::env::args_os()));
  // The environment belongs to the whole process. The threads started earlier in the demo have
  // been joined by now, so none of them reads it while it changes.
  if (vesk::env::set_var("VESK_DEMO_SETTING", "on").is_ok())
    print(format_args<"  VESK_DEMO_SETTING = {:?}\n">(vesk::env::var("VESK_DEMO_SETTING")));
  (void)vesk::env::remove_var("VESK_DEMO_SETTING");
  auto missing = vesk::env::var("VESK_DEMO_SETTING");
  if (missing.is_err()) print(format_args<"  after remove_var: {}\n">(missing.error()));
  // Two colons in a row leave an empty entry in the middle.
  const Str search_path = "/usr/local/bin::/usr/bin";
  print(format_args<"  split_paths({:?}):">(search_path));
  for (vesk::path::PathBuf dir : vesk::env::split_paths(search_path)) print(format_args<" {:?}">(dir));
  // The second path contains the separator itself. Joined, it would read back as two paths, so the
  // call reports an error.
  const Str with_colon[] = {Str("/opt"), Str("a:b")};
  auto joined = vesk::env::join_paths(with_colon);
  if (joined.is_err()) print(format_args<"\n  join_paths: {}\n">(joined.error()));
  print(format_args<"  temp_dir {:?}, home_dir {:?}\n">(vesk::env::temp_dir(), vesk::env::home_dir()));
  auto exe = vesk::env::current_exe();
  if (exe.is_ok()) print(format_args<"  current_exe {}\n">(exe.value().display()));

  // The hook replaces the usual report, so it calls default_hook first to keep it. It is removed
  // again after the panic below, so later panics do not print the extra line.
  vesk::panic::set_hook([](const vesk::panic::PanicHookInfo& info) {
    vesk::panic::default_hook(info);
    print(format_args<"  (the demo's hook saw: {})\n">(info));
  });
  print_caught(vesk::panic::catch_unwind([] { return Vec<int>().as_slice()[1]; }));
  (void)vesk::panic::take_hook();
  print(format_args<"\n">());
}

// Channels and barriers: three producers send into one unbounded channel
// and the receiver sees each producer's messages in order; a bounded
// channel refuses a message when full; a rendezvous hands each message
// straight to the receiver; a barrier lets four threads meet three times.
struct Producer {
  // Each thread gets a sender of its own, cloned from the first one; first is the base of its
  // numbers, which tells the producers apart.
  vesk::sync::mpsc::Sender<u32> sender;
  u32 first;
};

void* produce(void* argument) {
  // The Producer itself stays in the caller's array until that function ends. That is why the
  // sender is moved out and dropped below: left in place, it would keep the channel connected and
  // the receiver's loop would never finish.
  Producer* producer = static_cast<Producer*>(argument);
  for (u32 i = 0; i < 5; ++i) (void)producer->sender.send(producer->first + i);
  // Drop this thread's sender: the channel disconnects after the last one.
  { auto done = ::std::move(producer->sender); }
  return nullptr;
}

// The count must equal the number of threads that run meet; with fewer, they would all wait
// forever.
vesk::sync::Barrier MEETING(4);
vesk::sync::Mutex<u32> LEADERS;

void* meet(void*) {
  // Each cycle releases the four threads together and names one of them leader, so three cycles
  // add 3 to LEADERS.
  for (int cycle = 0; cycle < 3; ++cycle)
    if (MEETING.wait().is_leader()) *LEADERS.lock().unwrap() += 1;
  return nullptr;
}

void* answer_once(void* argument) {
  // The sender is borrowed from the caller's channel, so the caller has to join this thread before
  // the channel goes.
  auto* sender = static_cast<vesk::sync::mpsc::SyncSender<u32>*>(argument);
  (void)sender->send(42); // returns once the receiver has the message
  return nullptr;
}

void channels_and_barriers() {
  auto [sender, receiver] = vesk::sync::mpsc::channel<u32>();
  // The three clones go into the array, and the original is dropped right after. With it alive,
  // the loop over the receiver would wait for messages that never come.
  Producer producers[3] = {{sender.clone(), 100}, {sender.clone(), 200}, {sender.clone(), 300}};
  { auto ours = ::std::move(sender); }
  pthread_t threads[4];
  for (int i = 0; i < 3; ++i) (void)pthread_create(&threads[i], nullptr, produce, &producers[i]);
  // A last value of 0 means nothing has come from that producer yet; real messages start at 100.
  u32 received = 0, last[3] = {0, 0, 0};
  bool in_order = true;
  for (u32 message : receiver.iter()) {
    // The hundreds digit names the producer: 203 / 100 - 1 gives index 1. This holds while each
    // producer sends fewer than 100 messages.
    const u32 producer = message / 100 - 1;
    if (last[producer] != 0 && message != last[producer] + 1) in_order = false;
    last[producer] = message;
    ++received;
  }
  for (int i = 0; i < 3; ++i) (void)pthread_join(threads[i], nullptr);
  print(format_args<"channel      3 producers x 5 messages: {} received, in each producer's order: {}\n">(received,
                                                                                                          in_order));
  // The loop above ended because every sender was gone, so one more receive reports the
  // disconnection instead of waiting.
  print(format_args<"             after the last sender: {}\n">(receiver.recv().error()));

  auto bounded = vesk::sync::mpsc::sync_channel<u32>(1);
  (void)bounded.sender.send(1);
  // The first message filled the only slot without blocking. A plain second send would wait for a
  // receiver, and this thread is the receiver.
  print(format_args<"             bound 1, second try_send: {}\n">(bounded.sender.try_send(2).error()));
  // The temporary channel lives to the end of the statement, sender included, so the wait runs out
  // after a millisecond and does not end as a disconnection.
  print(format_args<"             {}\n">(
      vesk::sync::mpsc::channel<u32>().receiver.recv_timeout(vesk::time::Duration::from_millis(1)).error()));

  auto rendezvous = vesk::sync::mpsc::sync_channel<u32>(0);
  (void)pthread_create(&threads[0], nullptr, answer_once, &rendezvous.sender);
  // Receiving is what lets the other thread's send return. The join comes after it, since joining
  // first would leave both threads waiting.
  print(format_args<"             rendezvous: {}\n">(rendezvous.receiver.recv().unwrap()));
  (void)pthread_join(threads[0], nullptr);

  for (pthread_t& thread : threads) (void)pthread_create(&thread, nullptr, meet, nullptr);
  for (pthread_t& thread : threads) (void)pthread_join(thread, nullptr);
  print(format_args<"barrier      4 threads, 3 cycles: {} leaders\n\n">(*LEADERS.lock().unwrap()));
}

// Cells, integer arithmetic that says what happens at the edges, and the
// ordered map's ranges, cursors and set operations.
void cells_numbers_and_sets() {
  // The cell is const and still changes through set and replace. It goes from 1 to 2, and replace
  // then returns the 2 and leaves 10.
  const vesk::cell::Cell<int> counter(1);
  counter.set(counter.get() + 1);
  const int before = counter.replace(10);
  print(format_args<"cell         was {} then {}\n">(before, counter.get()));
  const vesk::cell::RefCell<Vec<int>> log;
  {
    // While this writer lives a second borrow is refused as an error value. The block ends it, so
    // the print afterwards can read the vector.
    auto writer = log.borrow_mut();
    writer->push(7);
    print(format_args<"refcell      while written: {:?}; a second borrow: {}\n">(log, log.try_borrow().error()));
  }
  print(format_args<"             afterwards: {:?}\n">(log));

  // This is the largest i32. Adding 1 has no checked result and wraps to -2147483648, adding -1
  // gives 2147483646, and doubling saturates at the same maximum.
  const i32 big = 2147483647;
  print(format_args<"checked      {:?} {:?} wrapping {} saturating {}\n">(
      vesk::num::checked_add(big, 1), vesk::num::checked_add(big, -1), vesk::num::wrapping_add(big, 1),
      vesk::num::saturating_mul(big, 2)));
  // 3 - 5 wraps modulo 256 to 254 and is flagged as an overflow. Further on, isqrt rounds down to
  // 9, since 9 x 9 = 81 and 10 x 10 = 100, and ilog10(1000) is 3.
  const auto sub = vesk::num::overflowing_sub(u8{3}, u8{5});
  print(format_args<"             3 - 5 as u8 overflowing: {} (overflowed: {}); isqrt(99) {}; ilog10(1000) {}\n">(
      sub.value, sub.overflowed, vesk::num::isqrt(99u), vesk::num::ilog10(1000u)));
  print(format_args<"nonzero      NonZero<u32>::make(0) is none: {}; from_str(\"0\"): {}\n">(
      vesk::num::NonZero<u32>::make(0).is_none(), vesk::num::NonZero<u32>::from_str("0").error()));

  using vesk::collections::excluded;
  using vesk::collections::included;
  using Entry = vesk::collections::KeyValue<u32, u32>;
  Vec<Entry> entries;
  // The entries are pushed from 10 down to 1, so the map has to put them in order itself.
  for (u32 i = 10; i > 0; --i) entries.push(Entry{i, i * i});
  auto squares = vesk::collections::BTreeMap<u32, u32>::from(::std::move(entries)); // one sort, then full nodes
  // The start is included and the end is not, so the range holds the keys 3, 4, 5 and 6.
  print(format_args<"map ranges   3..7 {:?}\n">(squares.range(included(u32{3}), excluded(u32{7}))));
  auto walk = squares.iter();
  // One iterator is consumed from both ends, giving key 10 here and key 1 next. Both are printed
  // before the map is changed below.
  const auto last = walk.next_back();
  const auto first = walk.next();
  print(format_args<"             from both ends: {:?} and {:?}\n">(first->key, last->key));
  const u32 popped = squares.pop_last()->key;
  print(format_args<"             popped {}, {} left\n">(popped, squares.len()));
  (void)squares.remove(u32{4});
  auto cursor = squares.lower_bound_mut(included(u32{5}));       // the gap between 3 and 5
  const bool refused = cursor.insert_before(u32{9}, 0).is_err(); // 9 does not sort there
  // Key 4 was removed above, and it sorts between the cursor's neighbours 3 and 5, so it is
  // accepted with its square, 16.
  const bool kept = cursor.insert_before(u32{4}, 16).is_ok();
  print(
      format_args<"cursor       9 before 5 refused: {}; 4 put back: {} -> {:?}\n">(refused, kept, squares.get(u32{4})));

  // The sets become 1, 3, 5, 7, 9, 11 and 1 to 5. They share 1, 3 and 5, while 2, 4, 7, 9 and 11
  // belong to just one of them, so they are not disjoint.
  Vec<u32> odd_items, small_items;
  for (u32 i = 1; i < 12; i += 2) odd_items.push(i);
  for (u32 i = 1; i < 6; ++i) small_items.push(i);
  const auto odd = vesk::collections::BTreeSet<u32>::from(::std::move(odd_items));
  const auto small = vesk::collections::BTreeSet<u32>::from(::std::move(small_items));
  // The set operations yield their elements one at a time, so they are gathered into a vector to
  // be printed as a list.
  const auto collect = [](auto lazy) {
    Vec<u32> items;
    for (const u32 item : lazy) items.push(item);
    return items;
  };
  print(format_args<"sets         {:?} and {:?}: both {:?}, either but not both {:?}, disjoint {}\n\n">(
      odd, small, collect(odd.intersection(small)), collect(odd.symmetric_difference(small)), odd.is_disjoint(small)));
}

// The standard streams: formatted lines through the line-buffered standard
// output, a re-entrant lock held across several writes, and a thread's
// output capture taking a panic report, as a test harness uses it.
void standard_streams() {
  // println goes through the library's own buffered stream, unlike the demo's print, which writes
  // to the descriptor directly.
  println<"Standard streams:">();
  println<"  {:<10}|{:^9}|{:>8}|{:#06x}">(Str("left"), Str("centre"), -35, 255);
  {
    auto held = vesk::io::stdout().lock();
    // The same thread takes the lock again while held is alive; a lock that is not re-entrant
    // would block here forever.
    auto again = vesk::io::stdout().lock();
    (void)again.write_all(Str("  one lock, taken twice by this thread, ").as_bytes<u8>());
    (void)held.write_fmt(format_args<"{:?} {:?}\n">(vesk::io::stdout(), vesk::io::stdin()));
  }
  auto sink = vesk::io::LocalStream::make();
  (void)vesk::io::set_output_capture(sink.clone());
  // (The demo's own print, above, hides the prelude's here.)
  vesk::io::print<"captured text, ">();
  // The string has three bytes, so this request runs past its end and panics. The report lands in
  // the capture, which is switched off right after so that the results can be shown.
  const auto caught = vesk::panic::catch_unwind([] { (void)Str("abc").substr(1, 9); });
  (void)vesk::io::set_output_capture(None);
  const auto& shared = *sink;
  // The guard stays alive through the loop below, which reads lines straight out of the captured
  // bytes.
  auto bytes = const_cast<vesk::sync::Mutex<Vec<u8>>&>(shared).lock().unwrap();
  println<"  the capture took {} bytes, the panic {}:">(bytes->len(), caught.is_err() ? Str("caught") : Str("missed"));
  for (const Str line : str::split(str::from_utf8(bytes->as_slice()).unwrap(), Char(U'\n')))
    if (!line.is_empty()) println<"    | {}">(line);
  println<"">();
}

// Spawned threads: a named one that returns a value, one that panics (its
// payload comes back through join; the report goes to standard error),
// scoped threads that fill a local array, a spawn hook, and a park/unpark
// hand-off.
void spawning_threads() {
  print(format_args<"spawned threads:\n">());
  // The result is checked because creating the thread can fail, apart from anything that happens
  // inside it.
  auto named = vesk::thread::Builder().name(String::from("adder")).stack_size(64 * 1024).spawn([] {
    const vesk::thread::Thread me = vesk::thread::current();
    u64 sum = 0;
    for (u64 i = 1; i <= 1000; ++i) sum += i;
    // The numbers add up to 500500. A missing or wrong name adds 1, so the printed value confirms
    // both the sum and the thread's name.
    return sum + (me.name().is_some() && *me.name() == Str("adder") ? 0 : 1);
  });
  if (named.is_ok()) print(format_args<"  thread 'adder' returned {}\n">(named.release_value().join().unwrap_or(0)));

  // The option is empty, so expect panics with this message and no int is ever returned.
  auto failed = vesk::thread::spawn([] { return Option<int>().expect("the worker gave up"); });
  auto outcome = ::std::move(failed).join();
  if (outcome.is_err()) {
    const vesk::thread::Payload payload = outcome.release_error();
    print(format_args<"  a panicking thread's join: Err({:?})\n">(vesk::panic::payload_as_str(payload.as_ref())));
  }

  u64 squares[6] = {};
  // The threads write into a local array, which works because scope does not return before they
  // have finished. Each has its own element, so no lock is needed.
  vesk::thread::scope([&](vesk::thread::Scope& s) {
    // The index is captured by value because the loop goes on changing i while the threads run.
    for (u64 i = 0; i < 6; ++i) s.spawn([&squares, i] { squares[i] = i * i; });
  });
  print(format_args<"  six scoped threads wrote {:?}\n">(Slice<u64>(squares, 6)));

  static u32 hook_calls = 0;
  vesk::thread::spawn([] {
    // The hook is added inside a spawned thread, so it applies to that thread and what descends
    // from it, not to threads the main one starts later.
    vesk::thread::add_spawn_hook([](const vesk::thread::Thread&) {
      ++hook_calls;
      return [] {};
    });
    // Each level joins the next before it ends, so both calls are counted by the time the total is
    // printed.
    vesk::thread::spawn([] { vesk::thread::spawn([] {}).join().unwrap(); }).join().unwrap();
  })
      .join()
      .unwrap();
  print(format_args<"  a spawn hook ran for the child and, inherited, the grandchild: {} calls\n">(hook_calls));

  static u32 ready = 0;
  const vesk::thread::Thread me = vesk::thread::current();
  // The handle is captured by reference, so the waker has to be joined before this function
  // returns.
  auto waker = vesk::thread::spawn([&me] {
    // The flag is set before the unpark. In the other order the main thread could wake, still read
    // 0 and park again with no one left to wake it. The release store pairs with the acquire load
    // in the loop, which also covers a park that returns early.
    __atomic_store_n(&ready, 1, __ATOMIC_RELEASE);
    me.unpark();
  });
  while (__atomic_load_n(&ready, __ATOMIC_ACQUIRE) == 0) vesk::thread::park();
  ::std::move(waker).join().unwrap();
  print(format_args<"  parked until another thread unparked this one\n\n">());
}

} // namespace

int run_demo(int argc, char** argv) {
  numbers_table();
  heap_and_text();
  owning_pointers();
  searching_text();
  sorting();
  ordered_map();
  parsing_numbers();
  float_text();
  caught_panics();
  io_errors();
  randomness_and_processor();
  threads_and_buffers();
  locks_and_once();
  paths_and_files();
  directories_and_copies();
  environment_and_hooks();
  channels_and_barriers();
  cells_numbers_and_sets();
  standard_streams();
  spawning_threads();
  // With arguments the function returns before it reaches standard input, so the program does not
  // wait for any.
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      print(format_args<"argument {}:\n">(i));
      check_utf8(Slice<u8>(reinterpret_cast<const u8*>(argv[i]), ::strlen(argv[i])));
    }
    return 0;
  }
  // The buffer is static to keep 65536 bytes off the stack. At most that many bytes of the input
  // are checked.
  static u8 input[1 << 16];
  usize length = 0;
  while (length < sizeof input) {
    const ssize_t got = ::read(0, input + length, sizeof input - length);
    // A read may return less than asked, so reading goes on until the end of the input or an
    // error; in both cases what has arrived so far is checked.
    if (got <= 0) break;
    length += static_cast<usize>(got);
  }
  print(format_args<"standard input:\n">());
  check_utf8(Slice<u8>(input, length));
  return 0;
}

// The demo enters through the runtime like a program of the language:
// descriptors 0-2 open, SIGPIPE ignored, a panic out of the demo reported
// and turned into status 101, standard output flushed at the end.
int main(int argc, char** argv) {
  // The value returned by run_demo is 0 on both of its paths; whatever run_main returns becomes
  // the exit status.
  return vesk::rt::run_main(argc, argv, [&] { return run_demo(argc, argv); });
}
