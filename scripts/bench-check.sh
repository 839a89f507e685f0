#!/bin/sh
# Runs the benchmarks and prints each budgeted figure beside its budget; exit status 1 when one is over.
#   scripts/bench-check.sh [BUILD_FOLDER] [osvanti_bench options, e.g. --benchmark_filter=Relay]
# The machine's load is printed with the figures: wall times on a shared machine stretch with it.
set -eu
build=${1:-build-bench}
[ $# -gt 0 ] && shift
bench="$build/bench/osvanti_bench"
[ -x "$bench" ] || { echo "bench-check: $bench is not built (cmake --build $build --target osvanti_bench)" >&2; exit 2; }
json=$(mktemp)
trap 'rm -f "$json"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --benchmark_out="$json" --benchmark_out_format=json "$@" >&2
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$json" <<'PY'
import json, sys

runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") != "aggregate"}
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def ms(name, kind):
    b = runs.get(name)
    return None if b is None else b[kind] * scale[b["time_unit"]]

def counter(name, key):
    b = runs.get(name)
    return None if b is None else b.get(key)

def ratio(a, b):
    return None if a is None or not b else a / b

# The processor time one benchmark adds over another, in microseconds.
def added(name, base):
    a, b = ms(name, "cpu_time"), ms(base, "cpu_time")
    return None if a is None or b is None else (a - b) * 1e3

# What is measured, how it is read, the budget it is held to (the figure must not exceed it).
checks = [
    ("Pause: processor share of one core (%)", lambda: counter("BM_PauseOnRealClock/10", "cpu_percent_of_core"), 2.0),
    ("DevWrite over ibwrt (us of CPU)", lambda: added("BM_DevWrite", "BM_Direct_ibwrt"), 100.0),
    ("DevQuery over ibwrt+ibrd (us of CPU)", lambda: added("BM_DevQuery", "BM_Direct_ibwrt_ibrd"), 100.0),
    ("Full sequence, auto (ms of CPU)", lambda: ms("BM_FullSequenceAutomatic", "cpu_time"), 5000.0),
    ("Full sequence, manual (ms of CPU)", lambda: ms("BM_FullSequenceManual", "cpu_time"), 5000.0),
    ("Full sequence, non-A model (ms of CPU)", lambda: ms("BM_FullSequenceNonAModel", "cpu_time"), 5000.0),
    ("10,000 lines with a log (ms of CPU)", lambda: ms("BM_PrintScreenWithLog/10000", "cpu_time"), 1000.0),
    ("Import of a 10 MB log (ms of CPU)", lambda: ms("BM_ImportTenMegabyteLog", "cpu_time"), 1000.0),
    ("Two-write client / one write (times)", lambda: ratio(ms("BM_PlainClientQueryTwoWrites/real_time", "real_time"),
        ms("BM_PlainClientQueryOneWrite/real_time", "real_time")), 3.0),
    ("Gateway query / adapter query (times)", lambda: ratio(ms("BM_QueryThroughLoopbackGateway/real_time", "real_time"),
        ms("BM_QueryThroughLoopbackAdapter/real_time", "real_time")), 3.0),
    ("PyVISA gateway query / adapter query (times)", lambda: ratio(ms("BM_PyVisaQueryThroughLoopbackGateway/manual_time", "real_time"),
        ms("BM_QueryThroughLoopbackAdapter/real_time", "real_time")), 3.0),
    ("Sequence through a 5 ms adapter: beyond the waits (%)", lambda: counter("BM_FullSequenceThroughSlowAdapter/5/iterations:1", "overhead_percent"), 5.0),
    ("Store a full sequence, SQLite (ms of CPU)", lambda: ms("BM_StoreFullSequenceRecord", "cpu_time"), 20.0),
    ("Store through the spool, SQLite (ms of CPU)", lambda: ms("BM_StoreFullSequenceRecordThroughTheSpool", "cpu_time"), 20.0),
    ("One serial among 100,000 runs (ms)", lambda: ms("BM_RunsOfOneSerialAmong100000", "real_time"), 100.0),
    ("History window, 1,000 runs (ms)", lambda: ms("BM_HistoryWindowOpens/1000/real_time", "real_time"), 500.0),
    ("Certificate of a full sequence (ms)", lambda: ms("BM_CertificateOfAFullSequence/real_time", "real_time"), 1000.0),
    ("Certificate data, 10 M rows, SQLite (ms)", lambda: ms("BM_CertificateOfOneRunAmong10MillionRows_Sqlite", "real_time"), 50.0),
    ("History, 10 M rows, SQLite (ms)", lambda: ms("BM_HistoryOfOneSerialAmong10MillionRows_Sqlite", "real_time"), 50.0),
    ("Certificate data, 10 M rows, PostgreSQL (ms)", lambda: ms("BM_CertificateOfOneRunAmong10MillionRows_Postgres", "real_time"), 50.0),
    ("History, 10 M rows, PostgreSQL (ms)", lambda: ms("BM_HistoryOfOneSerialAmong10MillionRows_Postgres", "real_time"), 50.0),
    ("History of 1,000 runs through the 1 ms relay (ms)", lambda: ms("BM_HistoryThroughTheRelay/1000/1/real_time", "real_time"), 100.0),
    ("History of 1,000 runs / of 10, relay (times)", lambda: ratio(ms("BM_HistoryThroughTheRelay/1000/1/real_time", "real_time"),
        ms("BM_HistoryThroughTheRelay/10/1/real_time", "real_time")), 2.0),
    ("Certificate data through the relay (ms)", lambda: ms("BM_CertificateDataThroughTheRelay/real_time", "real_time"), 30.0),
    ("Store a full sequence through the relay (ms)", lambda: ms("BM_StoreFullSequenceThroughTheRelay/real_time", "real_time"), 50.0),
    ("8,000 rows through the relay / SQLite (times)", lambda: ratio(ms("BM_Store8000RowsThroughTheRelay/real_time", "real_time"),
        ms("BM_Store8000RowsSqlite/real_time", "real_time")), 2.0),
]

over = 0
for what, figure, budget in checks:
    value = figure()
    if value is None:
        print(f"{what:58} {'not run':>10}   budget {budget:g}")
        continue
    ok = value <= budget
    over += not ok
    print(f"{what:58} {value:10.3g}   budget {budget:g}   {'within' if ok else 'OVER'}")
sys.exit(1 if over else 0)
PY
