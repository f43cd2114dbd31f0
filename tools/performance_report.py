#!/usr/bin/env python3
"""Runs every benchmark of the project and prints one table: each measure,
the project's figure, the reference measured beside it in the same run, the
ratio and the target. Benchmarks without a reference of their own (module
load, device construction, the renderer's rates) print their figures below.

usage: tools/performance_report.py BENCH_DIR [--repetitions N]
"""
import json
import os
import subprocess
import sys

# (measure, binary, figure, reference, how the ratio is taken, target, comparison)
#   "time": figure time / reference time (lower is better)
#   "throughput": reference time / figure time (higher is better)
PAIRS = [
    ("mip levels of a 1024x1024 5-6-5 texture", "mip_filter_bench",
     "BM_MipChainFilter/R5G6B5", "BM_MipChainMemcpyFloor/R5G6B5", "time", 4.0, "<="),
    ("mip levels of a 1024x1024 X8R8G8B8 texture", "mip_filter_bench",
     "BM_MipChainFilter/X8R8G8B8", "BM_MipChainMemcpyFloor/X8R8G8B8", "time", 4.0, "<="),
    # The library is built with its log; these run with the log off.
    ("redundant SetCullMode (log built in, off)", "pipeline_bench",
     "BM_RedundantSetCullMode", "BM_Reference_EmptyVirtualCall", "time", 1.5, "<="),
    ("redundant SetAlphaBlendEnabled (log built in, off)", "pipeline_bench",
     "BM_RedundantSetAlphaBlendEnabled", "BM_Reference_EmptyVirtualCall", "time", 1.5, "<="),
    ("redundant SetFogParameters, fog off (log built in, off)", "pipeline_bench",
     "BM_RedundantSetFogParameters_FogOff", "BM_Reference_EmptyVirtualCall", "time", 1.5, "<="),
    # These two send one state on every call by their definition (the fog
    # table mode, the ambient colour): their figure is one platform call.
    ("SetFogParameters with fog on (one platform call)", "pipeline_bench",
     "BM_RedundantSetFogParameters_FogOn", "BM_Reference_EmptyVirtualCall", "time", None, ""),
    ("SetAmbientColor (one platform call), trace not recorded", "pipeline_bench",
     "BM_RedundantSetAmbientColor", "BM_Reference_EmptyVirtualCall", "time", 10.0, "<="),
    ("SetAmbientColor (one platform call), trace recorded", "pipeline_bench",
     "BM_RedundantSetAmbientColor_TraceRecorded", "BM_Reference_EmptyVirtualCall", "time", None, ""),
    ("DrawIndexedVertices, 100 triangles, rasterization off (log built in, off)", "pipeline_bench",
     "BM_DrawIndexedVertices_100Triangles", "BM_Reference_DrawIndexedPrimitiveDirect_100Triangles", "time", 1.10,
     "<="),
    # The same with the log at error level: the forwarding device and its
    # observer on every call, no line written. No target: the log is opt-in.
    ("redundant SetCullMode, log at error level", "pipeline_bench",
     "BM_RedundantSetCullMode_LogAtError", "BM_Reference_EmptyVirtualCall", "time", None, ""),
    ("DrawIndexedVertices, 100 triangles, log at error level", "pipeline_bench",
     "BM_DrawIndexedVertices_100Triangles_LogAtError", "BM_Reference_DrawIndexedPrimitiveDirect_100Triangles",
     "time", None, ""),
    ("UnlockVertexBuffer upload of 64 KiB", "pipeline_bench",
     "BM_UnlockVertexBufferUpload/65536", "BM_Reference_MemcpyOfTheSameBytes/65536", "throughput", 0.8, ">="),
    ("UnlockVertexBuffer upload of 1 MiB", "pipeline_bench",
     "BM_UnlockVertexBufferUpload/1048576", "BM_Reference_MemcpyOfTheSameBytes/1048576", "throughput", 0.8, ">="),
    ("demo frame at 1600x1200 against memcpy of the bytes it touches", "frame_bench",
     "BM_DemoFrame1600x1200/real_time", "BM_Reference_MemcpyOfAFramesBytes/real_time", "time", 3.0, "<="),
    # Bands of rows over the renderer's threads: 1 MB stays on the calling
    # thread, a 1600x1200 frame goes over four.
    ("colour fill of 512x512 (32-bit), 4 threads against 1", "surface_bench",
     "BM_ColourFill/512/512/4/min_time:0.200/real_time", "BM_ColourFill/512/512/1/min_time:0.200/real_time",
     "time", None, ""),
    ("colour fill of 1600x1200 (32-bit), 4 threads against 1", "surface_bench",
     "BM_ColourFill/1600/1200/4/min_time:0.200/real_time",
     "BM_ColourFill/1600/1200/1/min_time:0.200/real_time", "time", None, ""),
    ("copy of 1600x1200 (32-bit), 4 threads against 1", "surface_bench",
     "BM_Copy/1600/1200/4/min_time:0.200/real_time", "BM_Copy/1600/1200/1/min_time:0.200/real_time",
     "time", None, ""),
    # A frame of streamed geometry: write-only lock, the whole buffer written,
    # unlock, against the same platform calls that leave the copy alone.
    ("write-only lock frame, 64 KiB, discard (streaming)", "pipeline_bench",
     "BM_LockVertexBufferWriteOnlyFrame/65536/1", "BM_Reference_WriteOnlyLockOfTheBufferItself/65536/1", "time",
     1.2, "<="),
    ("write-only lock frame, 1 MiB, discard (streaming)", "pipeline_bench",
     "BM_LockVertexBufferWriteOnlyFrame/1048576/1", "BM_Reference_WriteOnlyLockOfTheBufferItself/1048576/1", "time",
     1.2, "<="),
    ("write-only lock frame, 64 KiB, no overwrite", "pipeline_bench",
     "BM_LockVertexBufferWriteOnlyFrame/65536/0", "BM_Reference_WriteOnlyLockOfTheBufferItself/65536/0", "time",
     1.2, "<="),
    ("write-only lock frame, 1 MiB, no overwrite", "pipeline_bench",
     "BM_LockVertexBufferWriteOnlyFrame/1048576/0", "BM_Reference_WriteOnlyLockOfTheBufferItself/1048576/0", "time",
     1.2, "<="),
    ("demo frame at 640x480, capture on (against off), one render thread", "capture_bench",
     "BM_DemoFrame_CaptureOn/1", "BM_DemoFrame_CaptureOff/1", "time", 1.15, "<="),
    ("demo frame at 640x480, capture on (against off), a render thread per core", "capture_bench",
     "BM_DemoFrame_CaptureOn/0", "BM_DemoFrame_CaptureOff/0", "time", 1.15, "<="),
]

FIGURES_ONLY = ["device_bench", "render_bench"]


def run(bench_dir, binary, repetitions):
    path = os.path.join(bench_dir, binary)
    if not os.path.exists(path):
        sys.exit(f"performance_report: {path} is missing; build the linux preset first")
    output = subprocess.run(
        [path, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
    return medians


def nanoseconds(entry):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
    return entry["real_time"] * scale


def text_of(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.2f} ns"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench_dir = sys.argv[1]
    repetitions = int(sys.argv[sys.argv.index("--repetitions") + 1]) if "--repetitions" in sys.argv else 5
    results = {}
    for binary in sorted({pair[1] for pair in PAIRS} | set(FIGURES_ONLY)):
        results[binary] = run(bench_dir, binary, repetitions)

    rows = [("measure", "figure", "reference", "ratio", "target", "met")]
    missed = 0
    for measure, binary, figure, reference, kind, target, comparison in PAIRS:
        medians = results[binary]
        if figure not in medians or reference not in medians:
            rows.append((measure, "missing", "", "", "", "no"))
            missed += 1
            continue
        f, r = nanoseconds(medians[figure]), nanoseconds(medians[reference])
        ratio = f / r if kind == "time" else r / f
        if target is None:
            rows.append((measure, text_of(f), text_of(r), f"{ratio:.2f}", "none", ""))
            continue
        met = ratio <= target if comparison == "<=" else ratio >= target
        missed += 0 if met else 1
        rows.append((measure, text_of(f), text_of(r), f"{ratio:.2f}", f"{comparison} {target:g}",
                     "yes" if met else "NO"))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for index, row in enumerate(rows):
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)))
        if index == 0:
            print("  ".join("-" * width for width in widths))

    print(f"\nmedians of {repetitions} repetitions; ratios of time (figure / reference) or of throughput "
          "(reference time / figure time)")
    for binary in FIGURES_ONLY:
        print(f"\n{binary}:")
        for name, entry in results[binary].items():
            counters = {k: v for k, v in entry.items()
                        if k not in ("name", "run_name", "run_type", "repetitions", "repetition_index",
                                     "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
                                     "cpu_time", "time_unit", "family_index", "per_family_instance_index")}
            extra = ", ".join(f"{k} {v:.4g}" if isinstance(v, float) else f"{k} {v}" for k, v in counters.items())
            print(f"  {name}: {text_of(nanoseconds(entry))}" + (f" ({extra})" if extra else ""))
    frame = results.get("frame_bench", {}).get("BM_Reference_MemcpyOfAFramesBytes/real_time")
    if frame is not None and "bytes_a_frame" in frame:
        print(f"\nbytes a 1600x1200 frame of the demo touches (clears, target and depth writes of the pixels "
              f"drawn, the present's copy): {frame['bytes_a_frame'] / 1e6:.1f} MB")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
