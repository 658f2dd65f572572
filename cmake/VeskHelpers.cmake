# Flags and the one helper through which every component is declared.

set(VESK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wundef -Wimplicit-fallthrough
    -Wno-gnu-statement-expression -Wno-unknown-warning-option -Wno-gnu-zero-variadic-macro-arguments)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Statement expressions are a GNU extension that -Wpedantic reports on g++.
  list(REMOVE_ITEM VESK_WARNINGS -Wpedantic)
  list(REMOVE_ITEM VESK_WARNINGS -Wno-gnu-statement-expression -Wno-unknown-warning-option
       -Wno-gnu-zero-variadic-macro-arguments)
endif()
if(VESK_WERROR)
  list(APPEND VESK_WARNINGS -Werror)
endif()

# Paths recorded by __builtin_FILE (panic locations) are relative to the
# repository root, so no build machine's layout leaks into the binary.
set(VESK_PREFIX_MAP "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

set(VESK_SANITIZER_FLAGS "")
if(VESK_SANITIZE)
  set(VESK_SANITIZER_FLAGS -fsanitize=${VESK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()
if(VESK_FUZZ)
  list(APPEND VESK_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()

# The library's own code is optimised a little in a sanitized Debug build
# (-O1, the level the sanitizers are designed for): instrumented -O0 code
# makes its loops (float formatting, UTF-8, the Unicode tables) four times
# slower, and the exhaustive tests run through them millions of times. The
# tests and helper programs keep the build type's -O0, which compiles in
# half the time.
set(VESK_SANITIZED_LIBRARY_FLAGS "")
if(VESK_SANITIZE)
  set(VESK_SANITIZED_LIBRARY_FLAGS $<$<CONFIG:Debug>:-O1>)
endif()

# The library's own code: exceptions on (destructors run while a panic
# unwinds), no RTTI, hidden by default, initial-exec TLS so that the
# dynamic loader's TLS resolver is not needed. Exported functions are not
# interposable inside the library (-fno-semantic-interposition here,
# -Bsymbolic-functions at link time), so its own calls to them are direct.
set(VESK_LIBRARY_FLAGS -fexceptions -fno-rtti -fvisibility=hidden -fvisibility-inlines-hidden
    -ftls-model=initial-exec -fno-plt -fstack-clash-protection -fno-math-errno -fno-semantic-interposition
    ${VESK_PREFIX_MAP} ${VESK_WARNINGS} ${VESK_SANITIZER_FLAGS} ${VESK_SANITIZED_LIBRARY_FLAGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Sinks are almost never Formatters; guessing that they are only adds
  # compares to every write of the engine.
  list(APPEND VESK_LIBRARY_FLAGS -fno-devirtualize-speculatively)
endif()

set_property(GLOBAL PROPERTY VESK_COMPONENTS "")

# vesk_component(NAME <name> SOURCES <files...>)
# Declares one component of libvesk.so as an object library.
function(vesk_component)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES" ${ARGN})
  add_library(vesk_${ARG_NAME} OBJECT ${ARG_SOURCES})
  target_include_directories(vesk_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/library)
  # Assembly sources take none of the C++ flags.
  target_compile_options(vesk_${ARG_NAME} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${VESK_LIBRARY_FLAGS}>")
  set_target_properties(vesk_${ARG_NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY VESK_COMPONENTS vesk_${ARG_NAME})
endfunction()

# Flags for programs that use the library: tests, the demo, benchmarks.
set(VESK_CLIENT_FLAGS ${VESK_PREFIX_MAP} ${VESK_WARNINGS} ${VESK_SANITIZER_FLAGS})

# vesk_program(<target>): flags for an executable that links libvesk.so.
function(vesk_program target)
  target_link_libraries(${target} PRIVATE vesk)
  target_compile_options(${target} PRIVATE ${VESK_CLIENT_FLAGS})
  target_link_options(${target} PRIVATE ${VESK_SANITIZER_FLAGS})
endfunction()
