# Debian packages the project's builds need, and a way to make sure they are
# there. Sourced by the scripts in this folder.

# Enough to build the module and the terminal host, and start it.
TALORVEX_CHAT_PACKAGES=(cmake ninja-build g++ libedit-dev)
# The native configuration builds the tests and the benchmarks too.
TALORVEX_BENCH_PACKAGES=("${TALORVEX_CHAT_PACKAGES[@]}" googletest libgtest-dev libbenchmark-dev)
# The clang build of the fuzz targets, of the version the fuzz preset names.
talorvex_clang_version="$(sed -n 's/.*"CMAKE_CXX_COMPILER": "clang++-\([0-9]*\)".*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../CMakePresets.json")"
TALORVEX_FUZZ_PACKAGES=(cmake ninja-build "clang-$talorvex_clang_version" "libclang-rt-$talorvex_clang_version-dev")
# What users download: both Windows DLLs and programs, zipped ...
TALORVEX_RELEASE_PACKAGES=(cmake ninja-build g++-mingw-w64-i686 g++-mingw-w64-x86-64 zip)
# ... and the Linux download: the line editor linked in (libedit's static
# library needs terminfo's and libbsd's), and readelf to read glibc versions.
TALORVEX_LINUX_RELEASE_PACKAGES=(g++ libedit-dev libncurses-dev libbsd-dev libmd-dev binutils)
# Generated mutants: the code read by clang's own parser, and the release
# and 64-bit Windows builds for the files only they compile.
TALORVEX_MUTANT_PACKAGES=("${TALORVEX_RELEASE_PACKAGES[@]}" "${TALORVEX_LINUX_RELEASE_PACKAGES[@]}"
  "python3-clang-$talorvex_clang_version" "libclang1-$talorvex_clang_version" wine wine64 tmux)
# Everything the whole test run needs: the native build, the 32-bit build
# under emulation, both Windows cross builds and the clang fuzz build.
# The Windows builds' programs run under wine: 64-bit wine, and the 32-bit
# half from Debian's i386 architecture.
# tmux types at the Windows program on wine's console, as a person would.
TALORVEX_TEST_PACKAGES=("${TALORVEX_BENCH_PACKAGES[@]}" "${TALORVEX_FUZZ_PACKAGES[@]}"
  "${TALORVEX_RELEASE_PACKAGES[@]}" "${TALORVEX_LINUX_RELEASE_PACKAGES[@]}" g++-multilib qemu-user valgrind wine wine64 wine32:i386 tmux
  "clang-format-$talorvex_clang_version")

# Installs what is missing when running as root; otherwise names it and fails.
talorvex_require_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing ${missing[*]} ..."
    if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
      || { echo "could not install: ${missing[*]}" >&2; return 1; }
  else
    echo "Missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}
