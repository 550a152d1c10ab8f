#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmark need on a fresh Debian 12 machine:
# as root, or through sudo.
set -euo pipefail

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

packages=(
  cmake ninja-build g++ pkg-config      # the Linux build
  libgtest-dev libgmock-dev googletest  # tests; the source package is built for Windows too
  libbenchmark-dev                      # the benchmark (Google Benchmark)
  libpugixml-dev libtinyxml2-dev        # the benchmark's peers; the library never links them
  python3-matplotlib                    # the benchmark's plot
  libutfcpp-dev                         # UTF-8/UTF-16 conversion on Linux
  g++-mingw-w64-i686                    # the 32-bit Windows build
  wine wine32:i386                      # running the Windows tests
  binutils                              # objdump, to check the DLL's exports and imports
  strace                                # failing system calls for real in tests
  acl                                   # setfacl and getfacl: the ACLs that saves must keep
  util-linux                            # setpriv, running test hosts as an unprivileged user
  clang-format                          # the layout of the sources (.clang-format)
  clang libclang-rt-14-dev              # the fuzz targets (libFuzzer)
  valgrind                              # the unit tests under memcheck
  man-db groff-base                     # man, to check that cfghost's manual page renders
  jq                                    # a JSON parser of its own for cfghost's JSON (tests)
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
