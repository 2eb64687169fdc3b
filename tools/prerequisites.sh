#!/usr/bin/env bash
# Installs what building MIGRAL needs and this machine lacks, through apt-get (Debian, Ubuntu):
#   tools/prerequisites.sh program   a C++ compiler, CMake, Ninja and libedit (the line editor)
#   tools/prerequisites.sh tests     the same, GoogleTest and what the tests use
# Any other argument names one more Debian package. Nothing is installed that is there already;
# without root, the installation goes through sudo. Where there is no apt-get, nothing can be
# installed: the commands the build needs are looked for, and if one is missing this says so and
# fails, so that the README's list of what to install by hand takes over.
set -euo pipefail

usage() {
  echo "usage: $0 program|tests [debian-package...]" >&2
  exit 2
}

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

(($# > 0)) || usage
builds=no
packages=()
extra_packages=()
for wanted in "$@"; do
  case $wanted in
  program) builds=yes ;;
  tests)
    builds=yes
    # GoogleTest; Python 3, whose csv and json modules read the program's listings back; the
    # case-insensitive volume that the letter-case tests make; FUSE 3 for the volume whose
    # write-back fails; Btrfs for the volume on which a backup is a clone; and zsh and fish, whose
    # completions the tests try as bash's (those tests skip without them).
    packages+=(libgtest-dev python3 dosfstools fusefat libfuse3-dev fuse3 btrfs-progs zsh fish)
    ;;
  -*) usage ;;
  *) extra_packages+=("$wanted") ;;
  esac
done
if [[ $builds == yes ]]; then
  # libedit-dev brings the static libraries that the release links too (ncurses, libbsd, libmd).
  packages+=(g++ cmake ninja-build libedit-dev)
fi
if ((${#extra_packages[@]} > 0)); then
  packages+=("${extra_packages[@]}")
fi

install_missing_packages() {
  local package missing=() as_root=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  if ((EUID != 0)); then
    command -v sudo >/dev/null || fail "installing ${missing[*]} needs root, and there is no sudo"
    as_root=(sudo)
  fi
  echo "installing: ${missing[*]}"
  # apt-get reads nothing from the caller's input, which may hold the program's answers.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# GoogleTest has no command to look for; CMake's configure step finds it, or says that it does not.
require_build_commands() {
  local missing=() package
  if [[ $builds == yes ]]; then
    command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null ||
      missing+=("a C++20 compiler")
    command -v cmake >/dev/null || missing+=(cmake)
    command -v ninja >/dev/null || missing+=(ninja)
  fi
  if ((${#extra_packages[@]} > 0)); then
    for package in "${extra_packages[@]}"; do
      missing+=("the Debian package $package")
    done
  fi
  if ((${#missing[@]} > 0)); then
    fail "this machine has no apt-get, so nothing can be installed from here." \
      "Missing: $(printf '%s, ' "${missing[@]}" | sed 's/, $//')." \
      "Install them by hand (the README's \"Prerequisites\" names them for each system)," \
      "then run this line again."
  fi
}

# The presets and `cmake --workflow` came with CMake 3.25; an older one would only say that it
# does not know the option.
require_recent_cmake() {
  local version major minor
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  IFS=. read -r major minor <<<"$version"
  if ((major < 3 || (major == 3 && minor < 25))); then
    fail "CMake $version is older than the 3.25 that the build needs; see the README's" \
      "\"Prerequisites\" for a newer one"
  fi
}

if command -v apt-get >/dev/null; then
  install_missing_packages
else
  require_build_commands
fi
if [[ $builds == yes ]]; then
  require_recent_cmake
fi
