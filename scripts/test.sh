#!/usr/bin/env bash
# Sets up, checks the layering and the format, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test executable whole, once, so that state one test
# leaves behind breaks the tests after it, then every test once in a process of its own (forked
# by its executable, see tests/support/test_main.cpp), then the script tests (ctest -L script).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# Every include of the tree against the layering table (scripts/layers.txt), in seconds.
python3 "$here/scripts/check_layers.py"
# Every tracked source against .clang-format, in seconds.
bash "$here/scripts/check_format.sh"
# Lets ccache share its cache between clones of the repository.
export CCACHE_BASEDIR="$here"
build="$here/build-test"
jobs=$(nproc)
build_start=$(date +%s)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLX_SANITIZE=ON -DLX_WERROR=ON
cmake --build "$build" -j "$jobs"
echo "Configured and built in $(( $(date +%s) - build_start )) s on $jobs cores"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"

# Whole runs first, their output kept in files. They run beside each other, each with a home of
# its own.
whole="$build/whole-runs"
rm -rf "$whole"
mkdir -p "$whole"
# The homes stay short: the suite's local sockets live in them.
homes=$(mktemp -d /tmp/lx-whole.XXXXXX)
trap 'rm -rf "$homes"' EXIT
# The largest first, so that the longest runs start early.
mapfile -t binaries < <(xargs -r -d '\n' stat -c '%s %n' <"$build/test-executables.txt" |
                        sort -rn | cut -d' ' -f2-)
# Runs a command in a home of its own, named by the first argument.
in_own_home() {
    local home="$homes/$1"
    shift
    mkdir -p "$home" && mkdir -m 700 "$home/run"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" "$@"
}
run_whole() {
    local bin=$1 name
    name=$(basename "$bin")
    local rc=0
    in_own_home "$name" timeout --kill-after=10 900 "$bin" \
        >"$whole/$name.log" 2>&1 </dev/null || rc=$?
    echo "$rc" >"$whole/$name.rc"
}
export -f in_own_home run_whole
export whole homes
whole_start=$(date +%s)
printf '%s\n' "${binaries[@]}" | xargs -r -P "$jobs" -I{} bash -c 'run_whole "$1"' _ {}
failed=()
for bin in "${binaries[@]}"; do
    name=$(basename "$bin")
    [ "$(cat "$whole/$name.rc" 2>/dev/null)" = 0 ] || failed+=("$name")
done
# For each failure: the test that was running, the failed tests and the first sanitizer report.
for name in "${failed[@]}"; do
    log="$whole/$name.log"
    rc=$(cat "$whole/$name.rc" 2>/dev/null || echo none)
    [ "$rc" = 124 ] && rc="124: timed out after 900 s"
    echo "---- $name failed when run whole, exit status $rc (all of its output: $log)"
    grep -E '^\[ RUN      \]' "$log" | tail -n 1 || true
    grep -E '^\[  FAILED  \]' "$log" | sort -u | head -n 40 || true
    grep -m 1 -A 30 -E 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$log" || tail -n 30 "$log"
done
echo "Whole test executables under the sanitizers: ${#binaries[@]} run, ${#failed[@]} failing" \
     "${failed[*]:+(${failed[*]}) }in $(( $(date +%s) - whole_start )) s"

status=0
# Each test in a process of its own: what one test leaves behind cannot make a later one pass.
# Each executable forks a child per test ($jobs at once), two executables at a time so that one's
# longest test does not leave the cores idle. The whole runs above checked every test for leaks;
# a leak scan at each child's exit would only repeat theirs.
each="$build/each-test-runs"
rm -rf "$each"
mkdir -p "$each"
run_each() {
    local bin=$1 name
    name=$(basename "$bin")
    local rc=0
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 LX_TEST_BIN_DIR="$build/bin" \
        in_own_home "each-$name" timeout --kill-after=10 1800 "$bin" \
        --lx_each_in_own_process --lx_jobs="$jobs" --lx_timeout=180 \
        >"$each/$name.log" 2>&1 </dev/null || rc=$?
    echo "$rc" >"$each/$name.rc"
}
export -f run_each
export each build jobs
each_start=$(date +%s)
printf '%s\n' "${binaries[@]}" | xargs -r -P 2 -I{} bash -c 'run_each "$1"' _ {}
each_failed=()
tests_run=0
for bin in "${binaries[@]}"; do
    name=$(basename "$bin")
    log="$each/$name.log"
    n=$(sed -n 's/^\([0-9]*\) tests, each in a process of its own.*/\1/p' "$log" | tail -n 1)
    tests_run=$(( tests_run + ${n:-0} ))
    if [ "$(cat "$each/$name.rc" 2>/dev/null)" != 0 ] || [ -z "$n" ]; then
        each_failed+=("$name")
        echo "---- $name failed with each test in a process of its own (all of its output: $log)"
        head -c 20000 "$log"
    fi
done
echo "Each test in a process of its own: $tests_run tests of ${#binaries[@]} executables," \
     "${#each_failed[@]} executables failing ${each_failed[*]:+(${each_failed[*]}) }in" \
     "$(( $(date +%s) - each_start )) s"

# The tests of the scripts themselves.
ctest --output-on-failure -L script -j "$jobs" --timeout 180 || status=$?
if [ ${#failed[@]} -gt 0 ] || [ ${#binaries[@]} -eq 0 ]; then
    echo "Failing: test executables run whole: ${failed[*]:-none found}"
    status=1
fi
if [ ${#each_failed[@]} -gt 0 ]; then
    echo "Failing: tests each in a process of its own: ${each_failed[*]}"
    status=1
fi
[ "$status" = 0 ] && echo "Every test passed: $tests_run tests run whole and each in a process" \
    "of its own, and the scripts' tests"
exit "$status"
