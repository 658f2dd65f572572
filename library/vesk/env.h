#pragma once
/// \file
/// vesk/env.h: the process environment.
///
///   vesk::env::args() / args_os()        the command-line arguments, a
///                                        snapshot taken when asked (also
///                                        in a C++ program whose main is
///                                        its own: the library records them
///                                        when it is loaded)
///   vesk::env::var(name)                 Result<String, VarError>
///   vesk::env::var_os(name)              Option<OsString>
///   vesk::env::vars() / vars_os()        a snapshot of every variable
///   vesk::env::set_var(name, value)      io::Result<void>
///   vesk::env::remove_var(name)          io::Result<void>
///   vesk::env::split_paths("a:b")        the pieces of a search path
///   vesk::env::join_paths(list)          Result<OsString, JoinPathsError>
///   vesk::env::current_dir(), set_current_dir(path), current_exe(),
///   home_dir(), temp_dir()               the well-known directories
///
/// Every read and change of the environment made through here takes one
/// process-wide reader-writer lock, so threads may change variables while
/// others read them. Code that calls the C library's getenv, setenv or
/// putenv directly bypasses that lock: in a program with threads, use these
/// functions instead.
///
/// A name that no variable can have (empty, containing '=' or a NUL byte)
/// reads as absent. Setting fails with an `io::Error`: InvalidInput for a
/// NUL byte in the name or value, the OS error for an empty name or one
/// with '='. `var` tells an absent variable (`VarError::NotPresent`) from
/// one that is not UTF-8 (`VarError::NotUnicode`, with the value); `args()`
/// and `vars()` panic on an argument or variable that is not UTF-8, where
/// `args_os()` and `vars_os()` yield it. Snapshots and values are owned
/// copies; nothing borrows the environment.

#include "std/src/env/args.h"
#include "std/src/env/dirs.h"
#include "std/src/env/split_paths.h"
#include "std/src/env/vars.h"
#include "vesk/path.h"

namespace vesk::env {
using ::vesk::std::env::Args;
using ::vesk::std::env::args;
using ::vesk::std::env::args_os;
using ::vesk::std::env::ArgsOs;
using ::vesk::std::env::current_dir;
using ::vesk::std::env::current_exe;
using ::vesk::std::env::home_dir;
using ::vesk::std::env::join_paths;
using ::vesk::std::env::JoinPathsError;
using ::vesk::std::env::remove_var;
using ::vesk::std::env::set_current_dir;
using ::vesk::std::env::set_var;
using ::vesk::std::env::split_paths;
using ::vesk::std::env::SplitPaths;
using ::vesk::std::env::temp_dir;
using ::vesk::std::env::var;
using ::vesk::std::env::var_os;
using ::vesk::std::env::VarError;
using ::vesk::std::env::Vars;
using ::vesk::std::env::vars;
using ::vesk::std::env::vars_os;
using ::vesk::std::env::VarsOs;
} // namespace vesk::env

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"
