#!/bin/sh
# The benchmark runs of `make bench` (docs/performance.md), each with the allocation settings it
# is measured under, writing into OUT (bench/results): the kernels (Google Benchmark), every
# module inside Octave against the built-in way and the host floor, the whole job to the
# normalised symmetric graph, and the native form against the MEX form and the kernel alone.
#   bench/run.sh kernels|host|symmetric|native BUILD OUT
# BUILD is the release build folder, with the step's targets built. Settings, from the
# environment (make passes its command line's): BENCH_FILTER, BENCH_REPS, BENCH_MIN_TIME
# (kernels); BENCH_SYMMETRIC_REPS (symmetric); NATIVE_BENCH_SIDE, NATIVE_BENCH_RUNS (native).
set -eu
step=$1 build=$2 out=$3
octave="octave-cli --norc --no-history"
# glibc's allocation settings: its defaults; transparent huge pages for the whole process; freed
# blocks kept resident (no block from mmap, no trimming); both.
hugepages=glibc.malloc.hugetlb=1
resident=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=68719476736
mkdir -p "$out"
case $step in
  kernels)
    "$build/kernel_bench" --benchmark_filter="${BENCH_FILTER:-.}" \
      --benchmark_repetitions="${BENCH_REPS:-3}" --benchmark_report_aggregates_only=true \
      --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
      --benchmark_out="$out/kernels.json" --benchmark_out_format=json
    ;;
  host)
    # Once with the default allocation and once with huge pages.
    $octave bench/octave/bench_modules.m "$build/octave" "$out/host-default.jsonl" default
    GLIBC_TUNABLES=$hugepages $octave bench/octave/bench_modules.m "$build/octave" \
      "$out/host-hugepages.jsonl" hugepages
    ;;
  symmetric)
    # The whole job from an image to its normalised symmetric graph (512 x 512, radius 5): the
    # new path against the chain of the five modules with Octave's (W + W') / 2 and
    # (A + A') / 2, time and peak memory, with the default allocation and with huge pages.
    reps=${BENCH_SYMMETRIC_REPS:-5}
    $octave bench/octave/bench_symmetric.m "$build/octave" "$out/symmetric-default.jsonl" \
      default "$reps"
    GLIBC_TUNABLES=$hugepages $octave bench/octave/bench_symmetric.m "$build/octave" \
      "$out/symmetric-hugepages.jsonl" hugepages "$reps"
    ;;
  native)
    # The native form against the MEX form, the kernel alone and the built-in way, in one
    # Octave process, under each allocation setting.
    for a in default: hugepages:$hugepages resident:$resident \
      hugepages-resident:$hugepages:$resident; do
      label=${a%%:*} tunables=${a#*:}
      echo "GLIBC_TUNABLES=$tunables bench/octave/bench_native.m ($label)"
      GLIBC_TUNABLES=$tunables $octave bench/octave/bench_native.m "$build/octave-native" \
        "$build/bench-native" "$out/native-$label.jsonl" "$label" \
        "${NATIVE_BENCH_SIDE:-1024}" "${NATIVE_BENCH_RUNS:-7}"
    done
    ;;
  *)
    echo "bench/run.sh: unknown step $step (kernels, host, symmetric or native)" >&2
    exit 2
    ;;
esac
