// Lines<B>: the lines of a buffered reader, one String each.
//
//   Lines<BufReader<File>> lines(::std::move(reader));
//   for (auto line = lines.next(); line.is_some(); line = lines.next()) ...
//
// `next()` reads up to and including the next "\n" with `read_line` and
// yields the line without its ending ("\n", or "\r\n"); none at the end of
// the stream. A read error, or a line that is not UTF-8 ("stream did not
// contain valid UTF-8", InvalidData), is yielded as the error in place of
// that line; the next call goes on reading after it. The reader is held by
// value (move-only); each line allocates its String.
#pragma once

#include "alloc/src/io/buf_read.h"
#include "alloc/src/string/string.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"

#include <utility>

namespace vesk::alloc::io {

template <class B> class Lines {
public:
  explicit Lines(B reader) : reader_(::std::move(reader)) {}

  Option<Result<string::String>> next() {
    string::String line;
    auto read = reader_.read_line(line);
    if (read.is_err()) return Result<string::String>(Err(read.release_error()));
    if (*read == 0) return None;
    strip_line_ending(line);
    return Result<string::String>(Ok(::std::move(line)));
  }

  B& get_mut() { return reader_; }

private:
  static void strip_line_ending(string::String& line) {
    const Str text = line.as_str();
    if (!text.ends_with("\n")) return;
    usize keep = text.len() - 1;
    if (keep > 0 && text.as_bytes<u8>()[keep - 1] == '\r') --keep;
    line.truncate(keep);
  }

  B reader_;
};

} // namespace vesk::alloc::io
