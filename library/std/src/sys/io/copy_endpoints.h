// What a stream copy knows about each end before it lets the kernel move
// the bytes.
//
// StreamKindInfo is what is known of one end: the Metadata of its
// descriptor (from which the copy reads the file type), a socket, a pipe,
// or nothing (NoMetadata: the query failed, or the stream does not say).
// CopyEndpoints pairs it with the descriptor through which the kernel may
// act on the stream, if there is one.
//
// Descriptor-backed streams report theirs through a `properties()` member:
// a File its metadata and descriptor, the locked standard streams those of
// descriptor 0, 1 or 2, a pipe end Pipe and its descriptor, a
// CachedFileMetadata (sys/io/cached_file_metadata.h) the metadata it was
// given. `fd_properties(fd)` is the common form: the metadata of `fd`
// (statx on the empty path with AT_EMPTY_PATH, else fstat64), NoMetadata
// when that fails, and `fd` in both cases. Nothing here allocates.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "std/src/fs/metadata.h"

namespace vesk::std::sys::io::kernel_copy {

class [[gnu::visibility("default")]] StreamKindInfo {
public:
  enum class Kind : u8 { Metadata, Socket, Pipe, NoMetadata };
  static StreamKindInfo Metadata(::vesk::std::fs::Metadata metadata) {
    return StreamKindInfo(Kind::Metadata, metadata);
  }
  static StreamKindInfo Socket() { return StreamKindInfo(Kind::Socket, None); }
  static StreamKindInfo Pipe() { return StreamKindInfo(Kind::Pipe, None); }
  static StreamKindInfo NoMetadata() { return StreamKindInfo(Kind::NoMetadata, None); }

  Kind kind() const { return kind_; }
  // The metadata of the Metadata form.
  const Option<::vesk::std::fs::Metadata>& metadata() const { return metadata_; }

  // A regular file: Metadata with the regular type.
  bool is_regular_file() const { return metadata_.is_some() && metadata_->file_type().is_file(); }
  // A pipe: the Pipe form, or metadata of a FIFO.
  bool is_pipe() const { return kind_ == Kind::Pipe || (metadata_.is_some() && metadata_->file_type().is_fifo()); }
  // A socket: the Socket form, or metadata of a socket.
  bool is_socket() const {
    return kind_ == Kind::Socket || (metadata_.is_some() && metadata_->file_type().is_socket());
  }

private:
  StreamKindInfo(Kind kind, Option<::vesk::std::fs::Metadata> metadata) : metadata_(metadata), kind_(kind) {}
  Option<::vesk::std::fs::Metadata> metadata_;
  Kind kind_;
};

struct CopyEndpoints {
  StreamKindInfo kind;
  // The descriptor the kernel may read or write; none when the stream has
  // no descriptor of its own to offer.
  Option<int> fd;
};

// The metadata of `fd` (NoMetadata when the query fails) and `fd`.
[[gnu::visibility("default")]] CopyEndpoints fd_properties(int fd);

} // namespace vesk::std::sys::io::kernel_copy
