// hex_dump [-o|-b] FILE: the bytes of a file, sixteen to a line.
//
// Each line is the offset in hexadecimal, the bytes in hexadecimal (-o:
// octal, -b: binary, eight to a line), and the printable ASCII bytes with
// "." for the rest. The file is read in blocks of 4096 bytes, so its size
// does not matter. A missing file or a directory is reported with exit
// status 1.

#include "console.h"

#include <string.h>

using namespace vesk::prelude;
using console::error;
using console::print;

namespace {

enum class Radix { Hex, Octal, Binary };

void dump_line(u64 offset, Slice<u8> bytes, usize per_line, Radix radix) {
  print(format_args<"{:08x} ">(offset));
  for (usize k = 0; k < per_line; ++k) {
    if (k < bytes.len()) {
      switch (radix) {
      case Radix::Hex: print(format_args<" {:02x}">(bytes[k])); break;
      case Radix::Octal: print(format_args<" {:03o}">(bytes[k])); break;
      case Radix::Binary: print(format_args<" {:08b}">(bytes[k])); break;
      }
    } else {
      print(format_args<" {:1$}">("", radix == Radix::Hex ? 2 : radix == Radix::Octal ? 3 : 8));
    }
  }
  print(format_args<"  |">());
  for (const u8 byte : bytes) print(format_args<"{}">(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'));
  print(format_args<"|\n">());
}

vesk::io::Result<u64> dump(const char* path, Radix radix) {
  vesk::io::PipeReader file = VESK_TRY(console::open_read(path));
  const usize per_line = radix == Radix::Binary ? 8 : 16;
  u8 block[4096];
  u8 pending[16];
  usize pending_len = 0;
  u64 offset = 0;
  while (true) {
    const usize got = VESK_TRY(file.read(SliceMut<u8>(block, sizeof block)));
    if (got == 0) break;
    for (usize k = 0; k < got; ++k) {
      pending[pending_len++] = block[k];
      if (pending_len == per_line) {
        dump_line(offset, Slice<u8>(pending, pending_len), per_line, radix);
        offset += pending_len;
        pending_len = 0;
      }
    }
  }
  if (pending_len > 0) dump_line(offset, Slice<u8>(pending, pending_len), per_line, radix);
  return Ok(offset + pending_len);
}

} // namespace

int main(int argc, char** argv) {
  Radix radix = Radix::Hex;
  int file_arg = 1;
  if (argc == 3 && ::strcmp(argv[1], "-o") == 0) radix = Radix::Octal;
  if (argc == 3 && ::strcmp(argv[1], "-b") == 0) radix = Radix::Binary;
  if (argc == 3 && radix != Radix::Hex) file_arg = 2;
  if (argc != file_arg + 1) {
    error(format_args<"usage: hex_dump [-o|-b] FILE\n">());
    return 2;
  }
  const auto total = dump(argv[file_arg], radix);
  if (total.is_err()) {
    error(format_args<"hex_dump: {}: {}\n">(argv[file_arg], total.error()));
    return 1;
  }
  print(format_args<"{:08x}  ({} bytes)\n">(*total, *total));
  return 0;
}
