# The entry points of the project. Every target first installs the Debian
# packages that are missing (scripts/install-deps).
#
#   make run     build and run the scenario (in ./run, which git ignores)
#   make test    build the release and the sanitizer builds, run every test
#   make test-cross  build for Windows (MinGW-w64) and Linux aarch64, run every
#                test under wine and under qemu-aarch64 -cpu max
#   make bench   run the benchmarks beside OpenSSL
#   make bench-file  time brevimo sha256 on a 1 GiB file beside openssl and sha256sum
#   make fuzz    run every fuzz target for FUZZ_SECONDS seconds (default 60)
#   make tidy    run clang-tidy over the sources
#   make format  apply clang-format (make format-check only checks)
#   make install install into PREFIX (default ./install), in the GNU layout
#   make package the Debian packages brevimo and libbrevimo-dev, in
#                build/package/, checked by lintian where it is installed
#   make package-windows  a .zip of the Windows programs, in build/package-windows/

FUZZ_SECONDS ?= 60
PREFIX ?= $(CURDIR)/install

.PHONY: all deps run test test-release test-asan test-cross test-windows test-arm64 bench bench-file fuzz tidy format format-check install package package-windows clean

all: run

deps:
	@./scripts/install-deps

build/%/build.ninja: | deps
	cmake --preset $*

run: deps build/release/build.ninja
	cmake --build --preset release --target veltaro_desktop
	@mkdir -p run
	cd run && ../build/release/veltaro_desktop

test: test-release test-asan

test-release: deps build/release/build.ninja
	cmake --build --preset release
	ctest --preset release

test-asan: deps build/asan/build.ninja
	cmake --build --preset asan
	ctest --preset asan

test-cross: test-windows test-arm64

test-windows: deps build/windows/build.ninja
	cmake --build --preset windows
	ctest --preset windows

test-arm64: deps build/arm64/build.ninja
	cmake --build --preset arm64
	ctest --preset arm64

bench: deps build/release/build.ninja
	cmake --build --preset release --target brevimo_bench
	./scripts/run-bench build/release/bench/brevimo_bench

bench-file: deps build/release/build.ninja
	cmake --build --preset release --target brevimo
	./bench/sha256_file_bench.sh build/release/tool/brevimo

fuzz: deps build/fuzz/build.ninja
	cmake --build --preset fuzz
	./scripts/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS)

tidy: deps build/release/build.ninja
	./scripts/run-clang-tidy build/release

format:
	find include src tool tests bench fuzz -name '*.h' -o -name '*.inc' -o -name '*.cpp' | xargs clang-format-14 -i

format-check: deps
	find include src tool tests bench fuzz -name '*.h' -o -name '*.inc' -o -name '*.cpp' | xargs clang-format-14 --dry-run -Werror

# Only what is installed is built: the programs, the library and the pages.
install: deps build/release/build.ninja
	cmake --build --preset release --target veltaro_desktop brevimo brevimo_engines brevimo_docs
	cmake --install build/release --prefix $(PREFIX)

# lintian judges the packages: an error fails the target, warnings are shown.
package: deps build/package/build.ninja
	cmake --build --preset package
	rm -f build/package/*.deb
	cd build/package && cpack -G DEB
	@if command -v lintian >/dev/null 2>&1; then \
	  echo "lintian build/package/*.deb"; \
	  lintian --fail-on error build/package/*.deb; \
	else \
	  echo "lintian is not installed: the packages were not checked"; \
	fi

package-windows: deps build/package-windows/build.ninja
	cmake --build --preset package-windows
	rm -f build/package-windows/*.zip
	cd build/package-windows && cpack -G ZIP

clean:
	rm -rf build run install
