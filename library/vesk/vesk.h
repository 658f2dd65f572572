/// \file
/// vesk/vesk.h: the whole public library.
///
/// Includes every public header; each one also stands alone. The prelude
/// (vesk::prelude) is included too.
#pragma once

#include "vesk/boxed.h"
#include "vesk/cell.h"
#include "vesk/collections.h"
#include "vesk/env.h"
#include "vesk/fmt.h"
#include "vesk/fs.h"
#include "vesk/io.h"
#include "vesk/io_buffered.h"
#include "vesk/io_copy.h"
#include "vesk/num.h"
#include "vesk/option.h"
#include "vesk/panic.h"
#include "vesk/parse.h"
#include "vesk/path.h"
#include "vesk/prelude.h"
#include "vesk/random.h"
#include "vesk/result.h"
#include "vesk/rt.h"
#include "vesk/sort.h"
#include "vesk/stdio.h"
#include "vesk/str.h"
#include "vesk/string.h"
#include "vesk/sync.h"
#include "vesk/thread.h"
#include "vesk/time.h"
#include "vesk/vec.h"
