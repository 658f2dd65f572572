// CachedFileMetadata: a File paired with metadata that is already known,
// so that a stream copy need not ask the kernel for it again.
//
// It owns the file (closed when it is destroyed; `into_file` gives it
// back) and reads and writes exactly as the file does. `properties()`
// reports the cached metadata and the file's descriptor without a system
// call; the caller vouches that the metadata is the file's (a stale one
// only steers the copy to another method, whose errors are reported as
// usual). Nothing here allocates.
#pragma once

#include "alloc/src/io/read.h"
#include "core/src/io/error/error.h"
#include "core/src/io/write.h"
#include "std/src/fs/file.h"
#include "std/src/fs/metadata.h"
#include "std/src/sys/io/copy_endpoints.h"

#include <utility>

namespace vesk::std::sys::io::kernel_copy {

class [[gnu::visibility("default")]] CachedFileMetadata final : public alloc::io::Read, public core::io::Write {
public:
  CachedFileMetadata(::vesk::std::fs::File file, ::vesk::std::fs::Metadata metadata)
      : file_(::std::move(file)), metadata_(::std::move(metadata)) {}
  CachedFileMetadata(CachedFileMetadata && other) noexcept
      : Read(), Write(), file_(::std::move(other.file_)), metadata_(other.metadata_) {}
  CachedFileMetadata(const CachedFileMetadata&) = delete;
  CachedFileMetadata& operator=(const CachedFileMetadata&) = delete;

  const ::vesk::std::fs::File& file() const { return file_; }
  ::vesk::std::fs::File& file() { return file_; }
  const ::vesk::std::fs::Metadata& metadata() const { return metadata_; }
  [[nodiscard]] ::vesk::std::fs::File into_file()&& { return ::std::move(file_); }

  CopyEndpoints properties() const { return CopyEndpoints{StreamKindInfo::Metadata(metadata_), file_.as_raw_fd()}; }

  // Read.
  core::io::Result<usize> read(SliceMut<u8> bytes) override { return file_.read(bytes); }
  core::io::Result<usize> read_vectored(Slice<core::io::IoSliceMut> slices) override {
    return file_.read_vectored(slices);
  }
  bool is_read_vectored() const override { return file_.is_read_vectored(); }
  core::io::Result<void> read_buf(core::io::BorrowedBufCursor cursor) override { return file_.read_buf(cursor); }
  core::io::Result<usize> read_to_end(alloc::vec::Vec<u8> & buf) override { return file_.read_to_end(buf); }
  core::io::Result<usize> read_to_string(alloc::string::String & buf) override { return file_.read_to_string(buf); }

  // Write.
  core::io::Result<usize> write(Slice<u8> bytes) override { return file_.write(bytes); }
  core::io::Result<usize> write_vectored(Slice<core::io::IoSlice> slices) override {
    return file_.write_vectored(slices);
  }
  bool is_write_vectored() const override { return file_.is_write_vectored(); }
  core::io::Result<void> flush() override { return file_.flush(); }

private:
  ::vesk::std::fs::File file_;
  ::vesk::std::fs::Metadata metadata_;
};

} // namespace vesk::std::sys::io::kernel_copy
