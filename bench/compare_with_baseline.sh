#!/usr/bin/env bash
# Measures render cost, memory and construction time of this tree against a
# baseline commit built side by side, and prints both figures and their ratio.
#
#   bench/compare_with_baseline.sh [rounds]         the comparison (default 5 rounds)
#   bench/compare_with_baseline.sh --reference FILE the baseline's render of the
#                                                   null test's scene, into FILE
#   bench/compare_with_baseline.sh --identical      whether both builds render the
#                                                   null test's scene, alone and
#                                                   with the step sequencer
#                                                   running, to the same bits, at
#                                                   blocks 64, 512, 2048
#
# The baseline's sources are exported with git archive into build/baseline/src
# (no worktree, no branch change) and built in build/baseline/build with the
# same options; this tree is built in build/dev. Both get the same
# one-measurement program, bench/ulka_ratio_bench.cpp. The runs are
# interleaved (old, new, new, old, ...) so that the machine's changing load
# falls on both alike, and each figure is the median of its rounds.
#
# Environment: ULKA_BASELINE (default 419b429), ULKA_JOBS (default 3),
# ULKA_BENCH_CPUS (optional, e.g. "2 4 6"): round r runs both builds on the
# r-th of these cores, in turn. Cores of a shared or virtual machine can
# differ in speed for a whole session; pinning keeps each old/new pair on the
# same one, and cycling spreads the rounds over several.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
baseline="${ULKA_BASELINE:-419b429}"
jobs="${ULKA_JOBS:-3}"
base_root="$here/build/baseline"
base_src="$base_root/src"
base_build="$base_root/build"
new_build="$here/build/dev"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_NOHASHDIR=1

prepare_baseline() {
    local stamp="$base_root/commit"
    if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$baseline" ]]; then
        rm -rf "$base_src"
        mkdir -p "$base_src"
        git -C "$here" archive "$baseline" | tar -x -C "$base_src"
        echo "$baseline" > "$stamp"
    fi

    # The measuring programs and the scene they share come from this tree.
    cp "$here/bench/ulka_ratio_bench.cpp" "$here/bench/ulka_reference_render.cpp" "$here/bench/BenchScene.h" "$base_src/bench/"
    mkdir -p "$base_src/tests/support"
    cp "$here/tests/support/ReferenceScene.h" "$here/tests/support/ReferenceRender.h" "$base_src/tests/support/"
    # Older trees kept the engine's headers in one folder.
    if [[ -f "$base_src/src/engine/EngineRandom.h" ]]; then
        sed -i 's#engine/framework/EngineRandom.h#engine/EngineRandom.h#' "$base_src/tests/support/ReferenceScene.h"
    fi
    # Older trees' processors held the parameter state as a public member.
    if ! grep -q getParameterState "$base_src/src/processor/PluginProcessor.h"; then
        sed -i 's#getParameterState()#parameters#' "$base_src/tests/support/ReferenceScene.h" "$base_src/bench/BenchScene.h"
    fi
    cat > "$base_src/bench/CMakeLists.txt" <<'EOF'
foreach(tool ulka_ratio_bench ulka_reference_render)
    add_executable(${tool} ${tool}.cpp)
    target_link_libraries(${tool} PRIVATE Ulka)
    target_include_directories(${tool} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    ulka_own_warnings(${CMAKE_CURRENT_SOURCE_DIR}/${tool}.cpp)
endforeach()
EOF

    (cd "$base_src" && CCACHE_BASEDIR="$base_src" cmake -S . -B "$base_build" -DCMAKE_BUILD_TYPE=Release \
        -DULKA_BUILD_TESTS=OFF -DULKA_BUILD_HOST_TEST=OFF -DULKA_BUILD_BENCH=ON > /dev/null &&
        CCACHE_BASEDIR="$base_src" cmake --build "$base_build" -j"$jobs" --target ulka_ratio_bench ulka_reference_render > "$base_root/build.log" 2>&1) ||
        { echo "baseline build failed, see $base_root/build.log" >&2; exit 1; }
}

prepare_current() {
    (cd "$here" && CCACHE_BASEDIR="$here" cmake -S . -B "$new_build" > /dev/null &&
        CCACHE_BASEDIR="$here" cmake --build "$new_build" -j"$jobs" --target ulka_ratio_bench ulka_reference_render > "$here/build/ratio_bench_build.log" 2>&1) ||
        { echo "build failed, see $here/build/ratio_bench_build.log" >&2; exit 1; }
}

prepare_baseline

if [[ "${1:-}" == "--reference" ]]; then
    out="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
    "$base_build/bench/ulka_reference_render" "$out"
    echo "baseline $baseline render written to $out"
    exit 0
fi

prepare_current

if [[ "${1:-}" == "--identical" ]]; then
    renders="$(mktemp -d)"
    trap 'rm -rf "$renders"' EXIT
    status=0
    for scene in plain seq; do
        for block in 64 512 2048; do
            extra=()
            [[ "$scene" == seq ]] && extra=(seq)
            "$base_build/bench/ulka_reference_render" "$renders/old.$block" "$block" raw "${extra[@]}"
            "$new_build/bench/ulka_reference_render" "$renders/new.$block" "$block" raw "${extra[@]}"
            if cmp -s "$renders/old.$block" "$renders/new.$block"; then
                echo "$scene scene, block $block: identical to $baseline ($(stat -c %s "$renders/new.$block") bytes)"
            else
                echo "$scene scene, block $block: DIFFERS from $baseline"
                status=1
            fi
        done
    done
    exit "$status"
fi

rounds="${1:-5}"
old_bin="$base_build/bench/ulka_ratio_bench"
new_bin="$new_build/bench/ulka_ratio_bench"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# name|arguments|key, one line per figure
figures=(
    "fx on, block 64|rt 64 1 6|rt"
    "fx on, block 512|rt 512 1 6|rt"
    "fx on, block 2048|rt 2048 1 6|rt"
    "fx off, block 512|rt 512 0 6|rt"
    "idle, fx on, block 512|idle 512 1 6|rt"
    "idle, fx off, block 512|idle 512 0 6|rt"
    "worst block 64, fx on (ms cpu)|rt 64 1 6|worst_cpu_ms"
    "  same, blocks not preempted|rt 64 1 6|worst_unpreempted_cpu_ms"
    "memory|memory 4|"
)

read -r -a bench_cpus <<< "${ULKA_BENCH_CPUS:-}"
pin=()

run_one() { # which binary args -> appends "key value" lines to a file per case
    local which="$1" bin="$2" tag="$3"; shift 3
    "${pin[@]}" "$bin" "$@" >> "$results/$tag.$which" 2>/dev/null
}

for ((r = 0; r < rounds; ++r)); do
    if ((${#bench_cpus[@]} > 0)); then
        pin=(taskset -c "${bench_cpus[r % ${#bench_cpus[@]}]}")
    fi
    for entry in "${figures[@]}"; do
        IFS='|' read -r name args key <<< "$entry"
        tag="$(echo "$args" | tr ' ' '_')"
        [[ -f "$results/$tag.done$r" ]] && continue
        if ((r % 2 == 0)); then
            run_one old "$old_bin" "$tag" $args; run_one new "$new_bin" "$tag" $args
        else
            run_one new "$new_bin" "$tag" $args; run_one old "$old_bin" "$tag" $args
        fi
        touch "$results/$tag.done$r"
    done
    echo "round $((r + 1)) of $rounds done" >&2
done

median() { # file key
    grep "^$2 " "$1" | awk '{print $2}' | sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'
}

printf '\nbaseline %s vs %s, medians of %d interleaved rounds\n\n' "$baseline" "$(git -C "$here" rev-parse --short HEAD)" "$rounds"
printf '%-34s %12s %12s %9s\n' "figure" "baseline" "this tree" "ratio"

row() { # name old new ratio-sense(+: new/old, -: old/new)
    local ratio
    ratio="$(awk -v o="$2" -v n="$3" -v s="$4" 'BEGIN { if (s == "+") printf "%.2fx", n / o; else printf "%.2fx", o / n }')"
    printf '%-34s %12s %12s %9s\n' "$1" "$2" "$3" "$ratio"
}

for entry in "${figures[@]}"; do
    IFS='|' read -r name args key <<< "$entry"
    tag="$(echo "$args" | tr ' ' '_')"
    if [[ "$name" == memory ]]; then
        row "additional instance (MB resident)" "$(median "$results/$tag.old" additional_instance_mb)" "$(median "$results/$tag.new" additional_instance_mb)" -
        row "first instance (MB resident)" "$(median "$results/$tag.old" first_instance_mb)" "$(median "$results/$tag.new" first_instance_mb)" -
        row "first construction (ms)" "$(median "$results/$tag.old" first_construction_ms)" "$(median "$results/$tag.new" first_construction_ms)" -
        row "later construction (ms)" "$(median "$results/$tag.old" later_construction_ms)" "$(median "$results/$tag.new" later_construction_ms)" -
    elif [[ "$key" == rt ]]; then
        row "RT factor, $name" "$(median "$results/$tag.old" rt)" "$(median "$results/$tag.new" rt)" +
    else
        row "$name" "$(median "$results/$tag.old" "$key")" "$(median "$results/$tag.new" "$key")" -
        fraction="${key/cpu_ms/budget_fraction}"
        row "  as a fraction of the 1.33 ms budget" "$(median "$results/$tag.old" "$fraction")" "$(median "$results/$tag.new" "$fraction")" -
    fi
done
printf '\nRT factor: audio seconds per CPU second of the rendering thread; ratio > 1 is better.\n'
