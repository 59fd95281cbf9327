#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, in build-fuzz) and runs each in turn:
#
#   scripts/fuzz.sh [seconds] [target...]
#
# seconds is per target (default 600); the targets are settings, at_job, command_line,
# device_path, manager_environment, accessible_text and popup_menu (default: all). A target starts
# from its seeds in tests/fuzz/corpus/<target>, which it only reads, and from its working corpus,
# $TIDEWAKE_FUZZ_WORK/<target>/corpus (default ~/.cache/tidewake-fuzz), into which the inputs that
# reach new code are merged afterwards; tests/fuzz/<target>.options holds a target's own libFuzzer
# options, one a line. An input that breaks a property or trips a sanitizer is kept in
# <target>/crashes/ there; the script then goes on with the next target and fails at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

ALL_TARGETS=(settings at_job command_line device_path manager_environment accessible_text popup_menu)

seconds=600
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${ALL_TARGETS[@]}")
for target in "${targets[@]}"; do
    [ -d "tests/fuzz/corpus/$target" ] || {
        echo "no fuzz target '$target' (there are: ${ALL_TARGETS[*]})" >&2
        exit 2
    }
done
# A sanitizer report names the code it comes from.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
work=${TIDEWAKE_FUZZ_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/tidewake-fuzz}

install_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
# One build at a time, so that runs of other targets can be started beside this one.
mkdir -p build-fuzz
{
    flock 9
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTIDEWAKE_FUZZ=ON \
        -DBUILD_TESTING=OFF -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON >/dev/null
    cmake --build build-fuzz --target fuzz
} 9>build-fuzz/.build-lock

failed=()
for target in "${targets[@]}"; do
    dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/crashes"
    new=$(mktemp -d "$dir/new.XXXXXX")
    options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/crashes/")
    [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
    [ -f "tests/fuzz/$target.options" ] && mapfile -t -O ${#options[@]} options <"tests/fuzz/$target.options"

    echo "== $target, ${seconds} s (log: $dir/log)"
    # New finds go to the first folder only; the seeds are never written.
    if build-fuzz/bin/fuzz_"$target" "${options[@]}" "$new" "$dir/corpus" \
        "tests/fuzz/corpus/$target" >"$dir/log" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/log" | tail -n 1
    else
        failed+=("$target")
        grep -E -A 30 'property failed|ERROR: |runtime error' "$dir/log" | head -n 60
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$dir/log" | tail -n 1)
        if [ -n "$input" ]; then
            echo "input kept as $input:"
            od -An -tx1 -v "$input" | tr -d ' \n' | head -c 2000
            echo
        fi
    fi
    build-fuzz/bin/fuzz_"$target" -merge=1 "$dir/corpus" "$new" >>"$dir/log" 2>&1 || true
    rm -rf "$new"
    echo "   working corpus: $(find "$dir/corpus" -type f | wc -l) inputs"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]}" >&2
    exit 1
fi
