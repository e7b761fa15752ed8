#!/usr/bin/env bash
# Builds the Debian packages (results-cache: the tools, their manual pages and completion, the
# driver image; results-cache-dev: the libraries, headers and package files) with debhelper, from
# a copy of the sources in build/deb/, and checks them with lintian. The packages, the build log
# and lintian's report are left in build/deb/. Run by `make deb`; JOBS sets the parallel jobs.
#
# The copy holds the files git knows (tracked, or new and not ignored) as they are in the working
# tree, so that uncommitted changes are built too and the working tree gains nothing. The
# changelog entry is written here from cmake/version.txt, the one place the version is set.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(head -n 1 cmake/version.txt)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "deb: cmake/version.txt holds no version" >&2; exit 1; }
output=build/deb
source_copy=$output/results-cache-$version
rm -rf "$output"
mkdir -p "$source_copy"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$source_copy"

maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
commit=$(git rev-parse --short HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] || commit="$commit with changes not committed"
cat >"$source_copy/debian/changelog" <<CHANGELOG
results-cache ($version) unstable; urgency=medium

  * Version $version, built from commit $commit.

 -- $maintainer  $(git log -1 --format=%cD)
CHANGELOG

echo "deb: building results-cache $version in $source_copy (log: $output/build.log)"
if ! (cd "$source_copy" &&
  DEB_BUILD_OPTIONS="parallel=${JOBS:-4} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc) \
  >"$output/build.log" 2>&1; then
  tail -n 60 "$output/build.log" >&2
  echo "deb: the package build failed (the whole log: $output/build.log)" >&2
  exit 1
fi
for package in "$output"/*.deb; do
  echo "deb: $package ($(stat -c %s "$package") bytes)"
done

# Errors and warnings fail; what lintian only informs about is shown beside them.
echo "deb: lintian"
status=0
lintian --fail-on error,warning --display-info "$output"/results-cache_"$version"_*.changes \
  >"$output/lintian.txt" 2>&1 || status=$?
sed 's/^/  /' "$output/lintian.txt"
[ -s "$output/lintian.txt" ] || echo "  (nothing to report)"
exit "$status"
