// word_count FILE: the words of a UTF-8 text file by frequency.
//
// A word is a run of letters and digits, compared in lower case. The most
// frequent come first; words with the same count stay in alphabetical
// order (the sort is stable and the map is ordered). A missing file, a
// directory or text that is not UTF-8 is reported with exit status 1.

#include "console.h"
#include "vesk/collections.h"
#include "vesk/sort.h"
#include "vesk/str.h"
#include "vesk/string.h"

using namespace vesk::prelude;
using console::error;
using console::print;

namespace {

struct WordCount {
  Str word;
  usize count;
};

vesk::io::Result<String> read_text(const char* path) {
  vesk::io::PipeReader file = VESK_TRY(console::open_read(path));
  String text;
  // Fails with InvalidData ("stream did not contain valid UTF-8") for
  // bytes that are not text, and with the OS error for a directory.
  (void)VESK_TRY(file.read_to_string(text));
  return Ok(std::move(text));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    error(format_args<"usage: word_count FILE\n">());
    return 2;
  }
  auto text = read_text(argv[1]);
  if (text.is_err()) {
    error(format_args<"word_count: {}: {}\n">(argv[1], text.error()));
    return 1;
  }

  vesk::collections::BTreeMap<String, usize> counts;
  const auto separator = [](Char c) { return !vesk::str::is_alphanumeric(c); };
  for (const Str piece : vesk::str::split_by(text->as_str(), separator)) {
    if (piece.is_empty()) continue;
    counts.entry(vesk::string::to_lowercase(piece)).or_insert(0) += 1;
  }

  Vec<WordCount> ranked;
  usize widest = 4;
  for (const auto& entry : counts) {
    ranked.push(WordCount{entry.key.as_str(), entry.value});
    const usize width = vesk::str::count_chars(entry.key.as_str());
    if (width > widest) widest = width;
  }
  vesk::slice::sort_by(ranked.as_mut_slice(), [](const WordCount& a, const WordCount& b) { return a.count > b.count; });

  print(format_args<"{:<1$}  {2:>6}\n">("word", widest, "count"));
  for (const WordCount& row : ranked.as_slice()) print(format_args<"{:<1$}  {2:>6}\n">(row.word, widest, row.count));
  print(format_args<"{} distinct words\n">(ranked.len()));
  return 0;
}
