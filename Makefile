# Entry points for people and CI. Every target installs missing packages first, so each one
# works on a fresh machine.
.PHONY: all deps host host-asan image image-second web demo test test-asan image-check bench bench-batch size fuzz format format-check tidy clean install deb

JOBS ?= $(shell nproc)

all: host image web

deps:
	@bash scripts/install-deps.sh

build/host/build.ninja: | deps
	cmake --preset host >/dev/null

build/host-asan/build.ninja: | deps
	cmake --preset host-asan >/dev/null

build/efi/build.ninja: | deps
	cmake --preset efi >/dev/null

build/web/build.ninja: | deps
	cmake --preset web >/dev/null

# A second, independent build of the image in a tree of its own, for the image check to compare
# byte for byte with the first.
build/efi-second/build.ninja: | deps
	cmake --preset efi -B build/efi-second >/dev/null

host: build/host/build.ninja
	cmake --build --preset host -j $(JOBS)

host-asan: build/host-asan/build.ninja
	cmake --build --preset host-asan -j $(JOBS)

image: build/efi/build.ninja
	cmake --build --preset efi -j $(JOBS)

# The explainer page, one file with its WebAssembly module inside: build/web/explainer.html.
web: build/web/build.ninja
	cmake --build --preset web -j $(JOBS)

# Linked afresh every time, so that anything of the moment a link happens (a timestamp) shows.
image-second: build/efi-second/build.ninja
	rm -f build/efi-second/ResultsCacheDxe.efi
	cmake --build build/efi-second -j $(JOBS)

demo: host image
	@bash scripts/demo.sh

# The browser test of the page (ctest --preset web) compares it with the host build's devpath.
test: host image image-second web
	ctest --preset host -j $(JOBS)
	ctest --preset web
	@bash scripts/check-image.sh build/efi/ResultsCacheDxe.efi build/efi-second/ResultsCacheDxe.efi

test-asan: host-asan
	ctest --preset host-asan -j $(JOBS)

image-check: image image-second
	@bash scripts/check-image.sh build/efi/ResultsCacheDxe.efi build/efi-second/ResultsCacheDxe.efi

# Every fuzz target of the sanitizer build at once, each for SECONDS seconds, with a table of
# the results; fails on a crash. Scratch corpora and reproducers go to build/fuzz/<target>/. The
# image's differential target loads the image build's image.
SECONDS ?= 60
fuzz: host-asan image
	@python3 scripts/fuzz.py $(SECONDS) build/host-asan/bin fuzz/corpus build/fuzz

# Every benchmark with repetitions, then each pair's ratio of medians from that one run.
# BENCH_ARGS passes more options, e.g. BENCH_ARGS=--benchmark_filter=BM_Format.
bench: host
	@python3 bench/pairs.py ./build/host/bin/benchmarks --benchmark_min_time=0.1 $(BENCH_ARGS)

# devpath to-text and from-text on a batch of 200,000 hex lines of real paths, against xxd -r -p
# on the same file, and the two ratios.
bench-batch: host
	@python3 bench/batch.py ./build/host/bin/devpath

# The image's sections and each object's code and data, largest first. SIZE_BUILD names another
# image build tree to report on.
SIZE_BUILD ?= build/efi
size: image
	@python3 scripts/size-report.py $(SIZE_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file clang-format would change; CI runs it.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The page's module sources are checked with the web build's compile lines (its target, its flags).
tidy: host web
	git ls-files '*.cpp' | grep -v -e '^fuzz/' -e '^web/' | xargs clang-tidy -p build/host --quiet
	git ls-files 'web/*.cpp' | xargs clang-tidy -p build/web --quiet

# The tools, their manual pages and bash completion, the image and its map, and the libraries of
# both builds (host and UEFI) with their headers, CMake package and pkg-config files, under PREFIX;
# DESTDIR, when given, goes before it (DESTDIR=/tmp/root PREFIX=/usr).
PREFIX ?= /usr/local
install: host image
	DESTDIR="$(DESTDIR)" cmake --install build/host --prefix "$(PREFIX)"
	DESTDIR="$(DESTDIR)" cmake --install build/efi --prefix "$(PREFIX)"

# The Debian packages (tools and image; libraries for development), built from a copy of the
# sources in build/deb/, and checked by lintian.
deb: deps
	@JOBS=$(JOBS) bash scripts/build-deb.sh

clean:
	rm -rf build
