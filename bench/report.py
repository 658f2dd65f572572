#!/usr/bin/env python3
"""Turns Google Benchmark JSON into the table of ratios.

Benchmarks are named OPERATION/VARIANT; the variant "vesk" is ours and every
other variant of the same operation is a peer. Time per operation comes from
items_per_second where a benchmark counts items (one item per value
formatted), else from the CPU time of one iteration, or its real time for the
benchmarks that measure real time. Byte throughput is shown where a benchmark
reports it. The median of the repetitions is used.

usage: report.py results.json
"""

import json
import re
import sys

OURS = "vesk"

# (description, operation, peer, the largest ratio ours/peer that meets it)
TARGETS = [
    ("fmt::write at most 1.0x {fmt}'s run-time path", "fmt_write", "fmt_runtime", 1.0),
]
for text in ("ascii", "latin_cjk", "emoji"):
    TARGETS.append((f"from_utf8 on {text}: at least 2x faster than ICU U8_NEXT",
                    f"from_utf8_{text}", "icu_u8_next", 0.5))
    TARGETS.append((f"count_chars on {text}: at least 2x faster than ICU U8_NEXT",
                    f"count_chars_{text}", "icu_u8_next", 0.5))
TARGETS.append(("from_utf8 on ascii: at least 1/4 of simdjson's throughput",
                "from_utf8_ascii", "simdjson", 4.0))
TARGETS.append(("a panic caught through 10 frames at most 1.0x a C++ throw", "panic_catch", "cpp_throw", 1.0))
for kind in ("u32", "u64", "i64", "u128"):
    TARGETS.append((f"{kind} digits at most 1.0x std::to_chars", f"int_digits_{kind}", "to_chars", 1.0))
for kind in ("u32", "u64", "i64", "u128"):
    TARGETS.append((f"{kind} '{{}}' at most 1.0x {{fmt}}'s run-time path", f"int_display_{kind}", "fmt_runtime", 1.0))

for kind in ("u32", "u64", "i64", "u128", "hex_u64"):
    TARGETS.append((f"{kind} parse at most 1.0x std::from_chars", f"int_parse_{kind}", "from_chars", 1.0))

for size in (16, 64, 256, 1024, 4096):
    TARGETS.append((f"__vesk_alloc/__vesk_dealloc of {size} B at most 1.05x malloc/free",
                    f"alloc_free_{size}", "malloc", 1.05))
for size in (64, 1024):
    TARGETS.append((f"64-byte-aligned {size} B at most 1.05x aligned_alloc/free",
                    f"alloc_aligned64_{size}", "aligned_alloc", 1.05))
TARGETS.append(("format of three arguments into a String at most 1.0x fmt::format", "format_three", "fmt_format", 1.0))
TARGETS.append(("Debug of 1 MiB of ASCII text at most 1.5x a plain write_str of it", "debug_str_ascii", "write_str", 1.5))
TARGETS.append(("String push of bytes at most 1.0x std::string", "string_push_byte", "std_string", 1.0))
TARGETS.append(("String append of slices at most 1.0x std::string", "string_append", "std_string", 1.0))
TARGETS.append(("Vec<u64> push at most 1.0x std::vector", "vec_push_u64", "std_vector", 1.0))
for size in (16, 4096):
    TARGETS.append((f"CString::make of {size} B at most 1.1x strlen/malloc/memcpy",
                    f"cstring_new_{size}", "strlen_malloc", 1.1))
for direction in ("to_uppercase", "to_lowercase"):
    for text in ("ascii", "mixed"):
        TARGETS.append((f"{direction} of {text}: at least 2x faster than ICU ucasemap",
                        f"{direction}_{text}", "icu_ucasemap", 0.5))
    TARGETS.append((f"{direction} of ascii: within 2x of memcpy", f"{direction}_ascii", "memcpy", 2.0))
TARGETS.append(("Instant::now at most 1.1x clock_gettime(CLOCK_MONOTONIC)", "instant_now", "clock_gettime", 1.1))
TARGETS.append(("read_to_end of a 256 MiB file at most 1.05x a read(2) loop into an fstat-sized buffer",
                "read_to_end_file", "read_fstat", 1.05))
TARGETS.append(("write_all of 1 MiB blocks to a pipe at most 1.05x a write(2) loop", "write_all_pipe", "write_loop", 1.05))
for workload in ("shortest", "unit", "long"):
    TARGETS.append((f"float parsing of {workload} texts at most 1.2x std::from_chars",
                    f"float_parse_{workload}", "from_chars", 1.2))
for size in (1, 2, 4):
    for kind in ("hit", "miss"):
        TARGETS.append((f"find of a {size}-byte needle ({kind}) at most 1.0x memmem",
                        f"search_find_{size}_{kind}", "memmem", 1.0))
for subject in ("u64_random", "u64_sorted", "u64_reversed", "u64_few_distinct", "u64_saw_tooth", "strings", "records"):
    TARGETS.append((f"sort_unstable of {subject} at most 1.0x pdqsort_branchless",
                    f"sort_unstable_{subject}", "pdqsort_branchless", 1.0))
    TARGETS.append((f"stable sort of {subject} at most 0.8x std::stable_sort",
                    f"sort_stable_{subject}", "std_stable_sort", 0.8))
for kind in ("unstable", "stable"):
    for subject in ("u64_sorted", "u64_reversed"):
        TARGETS.append((f"{kind} sort of {subject} within 1.5x of one pass over the data",
                        f"sort_{kind}_{subject}", "one_pass", 1.5))

for operation in ("checked_add_sum", "strict_add_sum", "checked_mul_sum"):
    TARGETS.append((f"{operation} at most 1.0x the overflow builtins by hand", operation, "builtin", 1.0))
for size in (1, 2, 4, 46):
    for kind in ("hit", "miss"):
        for peer in ("strstr", "string_view"):
            TARGETS.append((f"find of a {size}-byte needle ({kind}) at most 1.0x {peer}",
                            f"search_find_{size}_{kind}", peer, 1.0))
    if size == 46:
        for kind in ("hit", "miss"):
            TARGETS.append((f"find of a {size}-byte needle ({kind}) at most 1.0x memmem",
                            f"search_find_{size}_{kind}", "memmem", 1.0))

for operation in ("insert", "lookup", "iterate", "remove"):
    for subject in ("u64_random_1k", "u64_random_1m", "u64_sequential_1k", "u64_sequential_1m", "str_100k"):
        TARGETS.append((f"BTreeMap {operation} of {subject} at most 1.0x absl::btree_map",
                        f"btree_{operation}_{subject}", "absl", 1.0))

for target in ("file", "devnull"):
    TARGETS.append((f"BufWriter of 40-byte records to {target}: at least fwrite's throughput (fully buffered)",
                    f"bufwriter_records_{target}", "fwrite_full", 1.0))
    TARGETS.append((f"BufWriter of 40-byte records to {target}: at least fmt::output_file's throughput",
                    f"bufwriter_records_{target}", "fmt_output_file", 1.0))
    TARGETS.append((f"LineWriter of 40-byte lines to {target}: at least fwrite's throughput (line buffered)",
                    f"linewriter_lines_{target}", "fwrite_line", 1.0))
for operation in ("result_usize_io_error", "result_u32_parse_int_error"):
    TARGETS.append((f"{operation} returned and tested at most 1.05x a plain struct of a flag and the value",
                    operation, "plain_struct", 1.05))
TARGETS.append(("uncontended Mutex lock+unlock at most 1.0x pthread_mutex", "mutex_uncontended", "pthread", 1.0))
TARGETS.append(("uncontended RwLock read at most 1.0x pthread_rwlock", "rwlock_read", "pthread", 1.0))
TARGETS.append(("uncontended RwLock write at most 1.0x pthread_rwlock", "rwlock_write", "pthread", 1.0))
for threads in (4, 8):
    TARGETS.append((f"Mutex contended by {threads} threads at most 1.0x std::mutex",
                    f"mutex_contended_{threads}", "std_mutex", 1.0))
TARGETS.append(("completed Once at most 1.0x absl::call_once", "once_completed", "absl", 1.0))
TARGETS.append(("completed OnceLock at most 1.0x absl::call_once", "once_lock_completed", "absl", 1.0))
for operation in ("components", "join", "parent", "extension", "compare"):
    TARGETS.append((f"Path {operation} at most 0.5x std::filesystem::path",
                    f"path_{operation}", "std_filesystem", 0.5))
TARGETS.append(("metadata at most 1.05x stat(2)", "metadata", "stat", 1.05))
TARGETS.append(("metadata at most 1.05x statx(2)", "metadata", "statx", 1.05))
TARGETS.append(("File::open + read + close at most 1.05x open/read/close", "file_open_read_close", "posix", 1.05))
for subject in ("u64_sorted_1m", "u64_random_1m"):
    TARGETS.append((f"BTreeMap built in one step from {subject} at most 1.0x absl::btree_map's range constructor",
                    f"btree_build_{subject}", "absl", 1.0))
    TARGETS.append((f"BTreeMap built in one step from {subject}, iterated, at most 1.0x absl::btree_map",
                    f"btree_iterate_built_{subject}", "absl", 1.0))
TARGETS.append(("BTreeMap::range of 100 entries at random starts of 1m at most 1.0x absl lower_bound and walk",
                "btree_range_100_u64_1m", "absl", 1.0))
TARGETS.append(("BTreeMap backward iteration of 1m at most 1.0x absl::btree_map reverse iteration",
                "btree_iterate_backward_u64_1m", "absl", 1.0))
TARGETS.append(("BTreeSet intersection of two 100k sets at most 3x std::set_intersection over sorted vectors",
                "btree_set_intersection_100k", "std_set_intersection", 3.0))
for subject in ("bits", "digits"):
    operation = "float_shortest_bits" if subject == "bits" else "float_display_digits"
    TARGETS.append((f"shortest float text ({subject}) at most 1.5x std::to_chars", operation, "to_chars", 1.5))
TARGETS.append(("float precision 6 at most 1.0x std::to_chars", "float_fixed6", "to_chars", 1.0))
for peer in ("std_filesystem", "sendfile", "copy_file_range", "read_write_64k"):
    TARGETS.append((f"fs::copy of 256 MiB at least as fast as {peer}", "fs_copy_256mib", peer, 1.0))
for peer in ("std_filesystem", "readdir"):
    TARGETS.append((f"read_dir of 100,000 entries at most 1.1x {peer}", "read_dir_100k", peer, 1.1))
TARGETS.append(("remove_dir_all of 10,000 files at most 1.1x rm -rf", "remove_dir_all_10k", "rm_rf", 1.1))
TARGETS.append(("var at most 1.5x getenv and a copy of the value, the lock included", "env_var", "getenv_copy", 1.5))
TARGETS.append(("var_os at most 1.5x getenv and a copy of the value, the lock included", "env_var_os", "getenv_copy", 1.5))
TARGETS.append(("channel ping-pong at most 1.0x a std::mutex + std::condition_variable queue",
                "channel_ping_pong", "std_condition_variable", 1.0))
TARGETS.append(("channel stream of 4096 messages at most 1.0x a std::mutex + std::condition_variable queue",
                "channel_stream", "std_condition_variable", 1.0))
for kind in ("rc", "arc"):
    for operation in ("clone_drop", "make_drop", "upgrade"):
        TARGETS.append((f"{kind} {operation} at most 1.0x std::shared_ptr", f"{kind}_{operation}", "shared_ptr", 1.0))
for target in ("devnull", "file", "pipe"):
    TARGETS.append((f"println of a formatted line to {target}: at least printf's throughput (both line-buffered)",
                    f"println_{target}", "printf", 1.0))
TARGETS.append(("start-up and shut-down of an empty program through lang_start_internal at most 1.1x an empty C main",
                "startup_empty", "c_main", 1.1))
TARGETS.append(("spawn and join at most 1.05x std::thread", "spawn_join", "std_thread", 1.05))
TARGETS.append(("spawn and join at most 1.05x pthread_create/pthread_join", "spawn_join", "pthread", 1.05))

# Rows follow these orders; names not listed come after, alphabetically.
OPERATION_ORDER = ["fmt_write", "int_digits", "int_display", "int_lower_hex", "from_utf8", "count_chars",
                   "panic_catch", "catch_point"]
SUBJECT_ORDER = ["u32", "u64", "i64", "u128", "ascii", "latin_cjk", "emoji"]
PEER_ORDER = ["fmt_runtime", "fmt_compile", "to_chars", "fmt_format_int", "absl", "snprintf", "simdjson",
              "icu_u8_next", "icu_u8_fwd_1", "memchr"]


def rank(order, name):
    return (order.index(name), "") if name in order else (len(order), name)


def operation_key(operation):
    for prefix in OPERATION_ORDER:
        if operation == prefix or operation.startswith(prefix + "_"):
            return (rank(OPERATION_ORDER, prefix), rank(SUBJECT_ORDER, operation[len(prefix) + 1:]))
    return (rank(OPERATION_ORDER, operation), rank(SUBJECT_ORDER, ""))


TIME_UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    with open(path, encoding="utf-8") as file:
        data = json.load(file)
    runs = {}
    failed = []
    for entry in data["benchmarks"]:
        name = entry.get("run_name", entry["name"])
        # A multi-threaded run's name ends in its thread count (and the time
        # it measures); the operation's own name already says the count.
        real_time = name.endswith("/real_time")
        name = re.sub(r"(/real_time)?(/threads:\d+)?(/real_time)?$", "", name)
        if entry.get("error_occurred"):
            failed.append(f"{name}: {entry.get('error_message', 'failed')}")
            continue
        aggregate = entry.get("aggregate_name")
        # Without repetitions there are no aggregates: take the plain run.
        if entry.get("run_type") == "aggregate" and aggregate != "median":
            continue
        if "items_per_second" in entry:
            ns = 1e9 / entry["items_per_second"]
        else:
            # Benchmarks that wait (on a child, the disk) measure real time.
            ns = entry["real_time" if real_time else "cpu_time"] * TIME_UNIT_NS[entry.get("time_unit", "ns")]
        gbps = entry["bytes_per_second"] / 1e9 if "bytes_per_second" in entry else None
        runs[name] = (ns, gbps)
    return runs, failed


def ns_text(ns):
    return f"{ns:.1f}" if ns < 1e4 else f"{ns:.0f}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    runs, failed = load(sys.argv[1])

    operations = {}
    for name, value in runs.items():
        operation, _, variant = name.rpartition("/")
        operations.setdefault(operation, {})[variant] = value

    header = ("operation", "ours ns", "peer", "peer ns", "ours/peer", "ours GB/s", "peer GB/s")
    rows = []
    ratios = {}
    lonely = []
    for operation in sorted(operations, key=operation_key):
        variants = operations[operation]
        if OURS not in variants:
            lonely.append(operation)
            continue
        ours_ns, ours_gbps = variants[OURS]
        for peer in sorted((v for v in variants if v != OURS), key=lambda v: rank(PEER_ORDER, v)):
            peer_ns, peer_gbps = variants[peer]
            ratio = ours_ns / peer_ns
            ratios[(operation, peer)] = ratio
            rows.append((operation, ns_text(ours_ns), peer, ns_text(peer_ns), f"{ratio:.2f}",
                         f"{ours_gbps:.2f}" if ours_gbps is not None else "",
                         f"{peer_gbps:.2f}" if peer_gbps is not None else ""))

    widths = [max(len(row[k]) for row in [header] + rows) for k in range(len(header))]
    numeric = {1, 3, 4, 5, 6}

    def line(row):
        cells = [cell.rjust(widths[k]) if k in numeric else cell.ljust(widths[k]) for k, cell in enumerate(row)]
        return "  ".join(cells).rstrip()

    print()
    print("time per operation (median); int_* per value, fmt_write per line, utf8 per 1 MiB pass")
    print(line(header))
    print(line(tuple("-" * w for w in widths)))
    previous = None
    for row in rows:
        # Our figures once per operation.
        shown = row if row[0] != previous else ("", "") + row[2:5] + ("",) + row[6:]
        previous = row[0]
        print(line(shown))

    print()
    print("targets")
    met_all = True
    for description, operation, peer, limit in TARGETS:
        ratio = ratios.get((operation, peer))
        if ratio is None:
            status = "not measured"
            met_all = False
        elif ratio <= limit:
            status = f"met      (ours/peer {ratio:.2f}, limit {limit:.2f})"
        else:
            status = f"NOT MET  (ours/peer {ratio:.2f}, limit {limit:.2f})"
            met_all = False
        print(f"  {status:44}  {description}")
    if lonely:
        print("\noperations without our variant: " + ", ".join(sorted(lonely)))
    if failed:
        print("\nbenchmarks that reported an error:")
        for message in failed:
            print("  " + message)
    print("\nall targets met" if met_all and not failed else "\nsome targets are not met")


if __name__ == "__main__":
    main()
