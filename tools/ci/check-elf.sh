#!/usr/bin/env bash
# Checks what libvesk.so needs and exports. Each check prints what it found
# and the script fails if any of them fails.
#   check-elf.sh path/to/libvesk.so
set -uo pipefail
so=${1:?usage: check-elf.sh libvesk.so}
status=0
fail() { echo "elf: FAIL: $*"; status=1; }

# 1. Run-time dependencies: exactly glibc and libgcc's unwinder.
needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
if [ "$needed" != "libc.so.6 libgcc_s.so.1 " ]; then
  fail "NEEDED is '$needed', expected exactly libc.so.6 and libgcc_s.so.1"
fi

# 2. Undefined dynamic symbols: only GLIBC_* or GCC_* versioned ones, and
#    the weak hooks the C runtime start files reference.
crt_weak='^(_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable|__gmon_start__)$'
bad_undefined=$(nm -D --undefined-only "$so" | awk '{print $NF}' |
  grep -Ev '@(GLIBC|GCC)_[0-9.]+$' | grep -Ev "$crt_weak")
[ -z "$bad_undefined" ] || fail "undefined symbols outside GLIBC_*/GCC_*: $(echo $bad_undefined)"

# 3. No C++ runtime symbol is exported: no __cxa_*, __gxx_*, operator new
#    or operator delete (those would replace every program's own).
defined=$(nm -D --defined-only "$so" | awk '{print $NF}')
bad_exports=$(echo "$defined" | grep -E '^(__cxa_|__gxx_|_Znw|_Zna|_Zdl|_Zda)')
[ -z "$bad_exports" ] || fail "exports C++ runtime symbols: $(echo $bad_exports)"

# 4. Everything exported is the C++ API in namespace vesk or a fixed-name
#    entry point; anything else leaked past the version script.
stray=$(echo "$defined" | grep -Ev '^(_ZN4vesk|_ZNK4vesk|_ZTVN4vesk|_ZTSN4vesk|_ZTHN4vesk|_ZTWN4vesk|__vesk_|vesk_|__vdl_|lang_start_internal$|ARGV_INIT_ARRAY$|VESK_|$)' |
  grep -Ev '^_Z.*4vesk')
[ -z "$stray" ] || fail "exports symbols outside the API: $(echo $stray)"

if [ $status -eq 0 ]; then
  echo "elf: ok (NEEDED: $needed; $(echo "$defined" | wc -l) exported symbols)"
fi
exit $status
