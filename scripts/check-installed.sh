#!/usr/bin/env bash
# Checks an installed copy of the project, run from where it was installed: the tools, the
# image's PE header and the package files give the version of cmake/version.txt, the manual pages
# show what the installed tools' --help shows, the bash completion offers what the help lists, the
# image is the one given (when one is given) and the consumer project builds and works against the
# installed libraries.
#
#   scripts/check-installed.sh PREFIX [IMAGE]
#
# PREFIX is a `make install PREFIX=...` prefix, or the usr/ of packages unpacked with dpkg-deb -x.
# IMAGE, when given, is the image build's ResultsCacheDxe.efi that the installed one must equal.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: scripts/check-installed.sh PREFIX [IMAGE]" >&2; exit 2; }
source_dir=$(realpath "$(dirname "$0")/..")
prefix=$(realpath "$1")
fail() { echo "installed: $1" >&2; exit 1; }

version=$(head -n 1 "$source_dir/cmake/version.txt")
for tool in devpath bootsim; do
  shown=$("$prefix/bin/$tool" --version) || fail "$prefix/bin/$tool --version failed"
  [ "$shown" = "$tool $version" ] || fail "$prefix/bin/$tool --version gives \"$shown\", not \"$tool $version\""
  echo "installed: $prefix/bin/$tool --version: $shown"
  page=$(find "$prefix/share/man/man1" -name "$tool.1*" -print -quit)
  [ -n "$page" ] || fail "no manual page $tool(1) under $prefix/share/man/man1"
  python3 "$source_dir/scripts/check-man-page.py" "$prefix/bin/$tool" "$page" | sed 's/^/installed: /'
done
completions=$prefix/share/bash-completion/completions
cmp -s "$completions/devpath" "$completions/bootsim" || fail "the two completion files differ"
python3 "$source_dir/scripts/check-completion.py" "$completions/devpath" "$prefix/bin" |
  sed 's/^/installed: /'

installed_image=$prefix/share/results-cache/ResultsCacheDxe.efi
[ -f "$installed_image" ] && [ -f "$prefix/share/results-cache/ResultsCacheDxe.map" ] ||
  fail "no image and map in $prefix/share/results-cache"
if [ $# -eq 2 ]; then
  cmp "$installed_image" "$2" || fail "the installed image is not $2"
  echo "installed: $installed_image is byte for byte $2"
fi
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
header_version=$("$readobj" --file-headers "$installed_image" |
  awk '/MajorImageVersion:/ {major = $2} /MinorImageVersion:/ {minor = $2} END {print major "." minor}')
[ "$header_version" = "${version%.*}" ] ||
  fail "the image's PE header says version $header_version, not ${version%.*}"
echo "installed: the image's PE header: version $header_version"

package_dir=$(dirname "$(find "$prefix" -path '*/cmake/ResultsCache/ResultsCacheConfigVersion.cmake' -print -quit)")
grep -qxF "set(PACKAGE_VERSION \"$version\")" "$package_dir/ResultsCacheConfigVersion.cmake" ||
  fail "the CMake package in $package_dir is not of version $version"
pkgconfig_dir=$(dirname "$(find "$prefix" -name results-cache-print.pc -print -quit)")
for library in print devicepath; do
  pc_version=$(PKG_CONFIG_PATH="$pkgconfig_dir" pkg-config --modversion "results-cache-$library")
  [ "$pc_version" = "$version" ] ||
    fail "results-cache-$library.pc says version $pc_version, not $version"
done
echo "installed: the CMake package and both pkg-config files: version $version"
bash "$source_dir/tests/consumer/check.sh" "$prefix"
