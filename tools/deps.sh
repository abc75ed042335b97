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
# Generated mutants: the code read by clang's own parser, and the release,
# 32-bit Linux and 64-bit Windows builds for the files and lines only they
# compile.
TALORVEX_MUTANT_PACKAGES=("${TALORVEX_RELEASE_PACKAGES[@]}" "${TALORVEX_LINUX_RELEASE_PACKAGES[@]}"
  "python3-clang-$talorvex_clang_version" "libclang1-$talorvex_clang_version" g++-multilib qemu-user wine wine64 tmux)
# Everything the whole test run needs: the native build, the 32-bit build
# under emulation, both Windows cross builds and the clang fuzz build.
# The Windows builds' programs run under wine: 64-bit wine, and the 32-bit
# half from Debian's i386 architecture.
# tmux types at the Windows program on wine's console, as a person would.
TALORVEX_TEST_PACKAGES=("${TALORVEX_BENCH_PACKAGES[@]}" "${TALORVEX_FUZZ_PACKAGES[@]}"
  "${TALORVEX_RELEASE_PACKAGES[@]}" "${TALORVEX_LINUX_RELEASE_PACKAGES[@]}" g++-multilib qemu-user valgrind wine wine64 wine32:i386 tmux unzip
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

# 32-bit x86 programs (the 32-bit Linux tests' helpers, and 32-bit wine, which
# runs the DLL the client loads) on a kernel that refuses them: the kernel
# hands them to qemu-i386 through binfmt_misc. Where they run already,
# natively or through such a hand-over, nothing changes. Says what it did;
# when it cannot, says why and fails, and the 32-bit Windows suite then
# reports itself skipped with the reason.
talorvex_run_x86_32() {
  local probe=/usr/lib/wine/wine binfmt=/proc/sys/fs/binfmt_misc qemu
  "$probe" --version >/dev/null 2>&1 && return 0
  if [ ! -x "$probe" ]; then
    echo "32-bit x86 programs: cannot tell whether they run, $probe (wine32:i386) is not installed" >&2
    return 1
  fi
  qemu="$(command -v qemu-i386 || true)"
  if [ -z "$qemu" ]; then
    echo "32-bit x86 programs: the kernel refuses them and qemu-i386 (qemu-user) is not installed" >&2
    return 1
  fi
  if [ ! -e "$binfmt/register" ]; then
    if ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
      echo "32-bit x86 programs: the kernel refuses them, and binfmt_misc cannot be mounted on $binfmt (not root, or not allowed here)" >&2
      return 1
    fi
    echo "32-bit x86 programs: mounted binfmt_misc on $binfmt"
  fi
  # ELF, 32-bit, little-endian, an executable or a shared object (the mask
  # lets both types through), for the 80386. F: the kernel opens qemu now,
  # so that it is found from any folder and any mount namespace.
  if [ ! -e "$binfmt/talorvex-i386" ] &&
    ! echo ":talorvex-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F" \
      >"$binfmt/register" 2>/dev/null; then
    echo "32-bit x86 programs: the kernel refuses them, and registering $qemu with binfmt_misc was refused" >&2
    return 1
  fi
  if ! "$probe" --version >/dev/null 2>&1; then
    echo "32-bit x86 programs: registered $qemu with binfmt_misc, yet $probe still does not start: $("$probe" --version 2>&1 | head -1)" >&2
    return 1
  fi
  echo "32-bit x86 programs: the kernel refuses them; binfmt_misc now hands them to $qemu (entry talorvex-i386)"
}
