# Sourced by the scripts that build or run the sanitizer build: UBSan stops at
# the first finding with a stack, and LeakSanitizer ignores only the system
# libraries listed in tools/lsan.supp. Also needed when running the sanitizer
# build's tests by hand: source tools/sanitizer-env.sh && (cd build-sanitize && ctest).
sanitizer_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$sanitizer_root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset sanitizer_root
# Without llvm-symbolizer the stacks hold only addresses, and a suppression
# by function name (tools/lsan.supp) never matches.
if ! command -v llvm-symbolizer >/dev/null 2>&1; then
  echo "sanitizer-env: llvm-symbolizer is not installed (tools/setup.sh installs it, package llvm)" >&2
  return 1
fi
