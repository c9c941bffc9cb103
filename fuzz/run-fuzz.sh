#!/usr/bin/env bash
# Builds the libFuzzer target of the .xls reader (with AddressSanitizer and UBSan) and runs it
# for a bounded time, seeded from tests/sheet/fixtures.
#   fuzz/run-fuzz.sh [seconds]        default 60 seconds of fuzzing
# Environment: QUENDREL_FUZZ_BUILD  build folder (default build-fuzz beside this folder's parent)
#              CXX                  clang++ to use (default clang++-14, else clang++)
# Exits non-zero when the build fails or the fuzzer finds a crash, a leak, undefined behaviour
# or an input that runs longer than 10 seconds; the input is kept in <build>/artifacts.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
build=${QUENDREL_FUZZ_BUILD:-$root/build-fuzz}
if [ -z "${CXX:-}" ]; then
  CXX=$(command -v clang++-14 || command -v clang++ || true)
fi
if [ -z "$CXX" ]; then
  echo "run-fuzz.sh: clang++ not found" >&2
  exit 2
fi

sheet=$root/src/kit/sheet
# Every source of the workbook library but the widgets (model and view).
sources=("$here/xls_reader_fuzz.cpp")
for src in "$sheet"/*.cpp; do
  case "$(basename "$src")" in
    sheet_model.cpp|sheet_view.cpp) ;;
    *) sources+=("$src") ;;
  esac
done
sanitizers=address,undefined
read -r -a cflags <<< "$(pkg-config --cflags Qt6Core Qt6Gui Qt6Core5Compat)"
read -r -a libs <<< "$(pkg-config --libs Qt6Core Qt6Gui Qt6Core5Compat)"
mkdir -p "$build/obj" "$build/corpus" "$build/artifacts"

# Compile what changed, three at a time.
objects=()
pids=()
for src in "${sources[@]}"; do
  obj=$build/obj/$(basename "${src%.cpp}").o
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$sheet" -name '*.h' -newer "$obj" -print -quit)" ]; then
    "$CXX" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -Wall -Wextra \
      -fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=undefined \
      "${cflags[@]}" -I"$sheet" -c "$src" -o "$obj" &
    pids+=($!)
    if [ ${#pids[@]} -ge 3 ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
"$CXX" -fsanitize=fuzzer,$sanitizers "${objects[@]}" "${libs[@]}" -o "$build/xls_reader_fuzz"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1
"$build/xls_reader_fuzz" "$build/corpus" "$root/tests/sheet/fixtures" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1
