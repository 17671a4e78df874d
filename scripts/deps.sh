#!/usr/bin/env bash
# Usage: scripts/deps.sh build|test
# Makes sure the Debian packages are installed that building the command needs (build: CMake,
# make and a C++ compiler), or building and running every test (test: also GoogleTest, clang
# with its sanitizer and libFuzzer runtime, and the locale sources the tests generate a
# Japanese locale from). Installs the missing ones when run as root; otherwise prints the
# command that would, and fails.
set -euo pipefail

case ${1:-} in
  build) packages=(cmake make g++) ;;
  test) packages=(cmake make g++ libgtest-dev clang libclang-rt-14-dev locales libc-bin) ;;
  *)
    echo "usage: $0 build|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
