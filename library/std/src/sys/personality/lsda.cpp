// The LSDA reader. Addresses are handled as integers throughout: a
// malformed table may name any address, and only the bounds checks below
// decide whether it is ever read.

#include "std/src/sys/personality/lsda.h"

#include <bit>

namespace vesk::std::sys::personality {

namespace {

static_assert(::std::endian::native == ::std::endian::little, "the tables are read in the machine's byte order");

using Kind = LsdaAction::Kind;

// A read's outcome: the value, or how the table is malformed. It has
// Result's shape, so Ok, Err and VESK_TRY work on it unchanged, but plain
// fields where Result has a union: g++ keeps these in registers, while it
// copies a Result as one 16-byte block right after storing its one-byte
// tag, a load the store buffer cannot forward (a stall of some twenty
// cycles, a dozen times per frame, in the personality routine).
template <class T> class Read {
public:
  template <class U> Read(core::result::OkValue<U> ok) : value_(static_cast<T>(ok.value)), error_(), ok_(true) {}
  Read(core::result::ErrValue<LsdaError> error) : value_(), error_(error.error), ok_(false) {}

  bool is_err() const { return !ok_; }
  T release_value() const { return value_; }
  LsdaError release_error() const { return error_; }

private:
  T value_;
  LsdaError error_;
  bool ok_;
};

inline constexpr u8 format_mask = 0x0F;
inline constexpr u8 application_mask = 0x70;

// A cursor over the bytes [position, end); every read stays inside them.
struct Cursor {
  usize position;
  usize end;

  usize remaining() const { return end - position; }

  Read<u8> byte() {
    if (position == end) return Err(LsdaError::Truncated);
    return Ok(*reinterpret_cast<const u8*>(position++));
  }

  // `size` bytes (at most 8) as an unsigned little-endian number.
  Read<u64> fixed(usize size) {
    if (remaining() < size) return Err(LsdaError::Truncated);
    u64 value = 0;
    __builtin_memcpy(&value, reinterpret_cast<const void*>(position), size);
    position += size;
    return Ok(value);
  }

  // LEB128 numbers. Bits beyond the 64th are dropped rather than rejected:
  // assemblers may pad a number with continuation bytes, and a valid table
  // must never be refused. The walk still ends, at the first byte without
  // the continuation bit or at the end of the range.
  Read<u64> uleb() {
    u64 value = 0;
    unsigned shift = 0;
    for (;;) {
      const u8 next = VESK_TRY(byte());
      if (shift < 64) {
        value |= u64{next & 0x7Fu} << shift;
        shift += 7;
      }
      if ((next & 0x80) == 0) return Ok(value);
    }
  }

  Read<i64> sleb() {
    u64 value = 0;
    unsigned shift = 0;
    for (;;) {
      const u8 next = VESK_TRY(byte());
      if (shift < 64) {
        value |= u64{next & 0x7Fu} << shift;
        shift += 7;
      }
      if ((next & 0x80) == 0) {
        if (shift < 64 && (next & 0x40) != 0) value |= ~u64{0} << shift;
        return Ok(static_cast<i64>(value));
      }
    }
  }
};

// An encoded offset: the value in the format of the encoding's low nibble,
// signed formats sign-extended to 64 bits. The omit encoding falls under
// the nibbles that are no format.
Read<u64> read_offset(Cursor& cursor, u8 encoding) {
  switch (encoding & format_mask) {
  case encoding::absptr:
  case encoding::udata8:
  case encoding::sdata8: return cursor.fixed(8);
  case encoding::uleb128: return cursor.uleb();
  case encoding::udata2: return cursor.fixed(2);
  case encoding::udata4: return cursor.fixed(4);
  case encoding::sleb128: {
    const i64 value = VESK_TRY(cursor.sleb());
    return Ok(static_cast<u64>(value));
  }
  case encoding::sdata2: {
    const u64 value = VESK_TRY(cursor.fixed(2));
    return Ok(static_cast<u64>(static_cast<i64>(static_cast<i16>(value))));
  }
  case encoding::sdata4: {
    const u64 value = VESK_TRY(cursor.fixed(4));
    return Ok(static_cast<u64>(static_cast<i64>(static_cast<i32>(value))));
  }
  default: return Err(LsdaError::BadValueFormat);
  }
}

// An absolute pointer: only the 8-byte absptr format is one.
Read<u64> read_absolute(Cursor& cursor, u8 encoding) {
  if ((encoding & format_mask) != encoding::absptr) return Err(LsdaError::AbsptrNotPointer);
  return cursor.fixed(8);
}

// A base plus an encoded offset; the sum wraps like the machine's addresses.
Read<u64> read_relative(Cursor& cursor, u8 encoding, usize base) {
  const u64 offset = VESK_TRY(read_offset(cursor, encoding));
  return Ok(base + offset);
}

usize ask(usize (*base)(void*), void* unwinder) { return base == nullptr ? 0 : base(unwinder); }

// An encoded pointer (the landing-pad base), `encoding` not omit.
Read<usize> read_pointer(Cursor& cursor, u8 encoding, const LsdaContext& context) {
  usize value = 0;
  switch (encoding & application_mask) {
  case encoding::absptr: value = VESK_TRY(read_absolute(cursor, encoding)); break;
  case encoding::pcrel: value = VESK_TRY(read_relative(cursor, encoding, cursor.position)); break;
  case encoding::textrel:
  case encoding::datarel: {
    // An object without such a base has it at 0: the value is then an
    // absolute pointer.
    const bool text = (encoding & application_mask) == encoding::textrel;
    const usize base = ask(text ? context.text_base : context.data_base, context.unwinder);
    if (base == 0)
      value = VESK_TRY(read_absolute(cursor, encoding));
    else
      value = VESK_TRY(read_relative(cursor, encoding, base));
    break;
  }
  case encoding::funcrel:
    if (context.region_start == 0) return Err(LsdaError::FuncrelWithoutRegion);
    value = VESK_TRY(read_relative(cursor, encoding, context.region_start));
    break;
  case encoding::aligned: {
    const usize aligned = (cursor.position + 7) & ~usize{7};
    if (aligned < cursor.position || aligned > cursor.end) return Err(LsdaError::Truncated);
    cursor.position = aligned;
    value = VESK_TRY(cursor.fixed(8));
    break;
  }
  default: return Err(LsdaError::BadApplication);
  }
  if ((encoding & encoding::indirect) != 0) {
    if (value < context.readable_begin || value > context.readable_end) return Err(LsdaError::Truncated);
    Cursor target{value, context.readable_end};
    value = VESK_TRY(target.fixed(8));
  }
  return Ok(value);
}

// The verdict of the action record at `record` (action table + index - 1).
Read<LsdaAction> read_action(usize record, usize pad, const LsdaContext& context) {
  Cursor cursor{record, context.readable_end};
  const i64 type_index = VESK_TRY(cursor.sleb());
  const i64 displacement = VESK_TRY(cursor.sleb());
  // Several clauses for one call site: the frame may catch, and the
  // language's catch points are catch-alls.
  if (displacement != 0) return Ok(LsdaAction{Kind::CatchHandler, pad});
  if (type_index == 0) return Ok(LsdaAction{Kind::RunCleanup, pad});
  if (type_index > 0) return Ok(LsdaAction{Kind::CatchHandler, pad});
  return Ok(LsdaAction{Kind::ExceptionSpec, pad});
}

} // namespace

Result<LsdaAction, LsdaError> find_eh_action(const u8* lsda, const LsdaContext& context) {
  if (lsda == nullptr) return Ok(LsdaAction{Kind::NoAction});
  const usize start = reinterpret_cast<usize>(lsda);
  if (start < context.readable_begin || start > context.readable_end) return Err(LsdaError::Truncated);

  Cursor header{start, context.readable_end};
  const u8 landing_pad_encoding = VESK_TRY(header.byte());
  usize landing_pad_base = context.region_start;
  if (landing_pad_encoding != encoding::omit)
    landing_pad_base = VESK_TRY(read_pointer(header, landing_pad_encoding, context));

  const u8 type_table_encoding = VESK_TRY(header.byte());
  if (type_table_encoding != encoding::omit) (void)VESK_TRY(header.uleb());

  const u8 call_site_encoding = VESK_TRY(header.byte());
  const u64 call_site_length = VESK_TRY(header.uleb());
  if (call_site_length > header.remaining()) return Err(LsdaError::Truncated);
  // The walk is confined to the table's declared length: a record that runs
  // past it is malformed even when bytes follow.
  Cursor table{header.position, header.position + call_site_length};
  const usize action_table = table.end;

  // Call-site fields are offsets; an application (pc-relative, say) or the
  // omit encoding cannot describe one.
  if ((call_site_encoding & 0xF0) != 0) {
    if (call_site_length == 0) return Ok(LsdaAction{Kind::NoUnwindSite});
    return Err(LsdaError::CallSiteApplication);
  }

  while (table.position < table.end) {
    const u64 start_offset = VESK_TRY(read_offset(table, call_site_encoding));
    const u64 length = VESK_TRY(read_offset(table, call_site_encoding));
    const u64 pad_offset = VESK_TRY(read_offset(table, call_site_encoding));
    const u64 action_index = VESK_TRY(table.uleb());

    const usize site_start = context.region_start + start_offset;
    // The table is sorted by start: no later record can cover the ip.
    if (context.ip < site_start) break;
    // Compared as a distance so that a range reaching the top of the
    // address space does not wrap.
    if (context.ip - site_start >= length) continue;

    if (pad_offset == 0) return Ok(LsdaAction{Kind::NoAction});
    const usize pad = landing_pad_base + pad_offset;
    if (action_index == 0) return Ok(LsdaAction{Kind::RunCleanup, pad});
    const u64 record_offset = action_index - 1;
    if (record_offset >= context.readable_end - action_table) return Err(LsdaError::Truncated);
    const LsdaAction action = VESK_TRY(read_action(action_table + record_offset, pad, context));
    return Ok(action);
  }
  // The ip lies in a gap or beyond the last record.
  return Ok(LsdaAction{Kind::NoUnwindSite});
}

} // namespace vesk::std::sys::personality
