# The two builds CI makes, sourced by every script that needs one, so that no tool needs a
# build CI never makes: build/ (GCC, optimised) and build-asan/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer targets).
#   gs_build DIR [TARGET...]   configure DIR as CI does and build the targets (default: all)
#   gs_sanitizer_options       the sanitizer options CI runs with
#   GS_SERVER_TARGETS          what the quick start runs: the server, the sample's plug-in and module
GS_SERVER_TARGETS=(server example_plugin example_module)

gs_build() {
  local dir=$1; shift
  case $dir in
    build) cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
    build-asan) CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                  -DGS_SANITIZE=ON -DGS_FUZZ=ON >/dev/null ;;
    *) echo "gs_build: no build named $dir" >&2; return 1 ;;
  esac
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "${GS_JOBS:-$(nproc)}" --target "$@"
  else
    cmake --build "$dir" -j "${GS_JOBS:-$(nproc)}"
  fi
}

gs_sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
