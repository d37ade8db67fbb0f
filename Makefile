# The entry points of the project. Each target first installs the Debian
# packages it needs that are missing: scripts/install-deps with the purposes
# in brackets.
#
#   make run     build both programs and run the scenario (in ./run, which git
#                ignores)  [run]
#   make test    build the release and the sanitizer builds, run every test  [run test]
#   make test-cross  build for Windows (MinGW-w64) and Linux aarch64, run every
#                test under wine and under qemu-aarch64 -cpu max  [run test cross]
#   make bench   run the benchmarks beside OpenSSL  [run test bench]
#   make bench-file  time brevimo sha256 on a 1 GiB file and on many files
#                beside openssl, sha256sum, hashdeep, xargs -P and the floor
#                of the system calls  [run test bench]
#   make bench-process  time one short run of brevimo, fork to exit, beside
#                sha256sum and openssl  [run test bench]
#   make fuzz    run every fuzz target for FUZZ_SECONDS seconds (default 60)  [run fuzz]
#   make fuzz-long  run every fuzz target for FUZZ_LONG_SECONDS seconds (default
#                3600), FUZZ_LONG_JOBS at a time (default 2), and add what they
#                find to the corpus in fuzz/corpus/, minimised  [run fuzz]
#   make ct      check that the engines' secret paths run in constant time: a
#                driver marks every secret undefined and runs them under
#                valgrind's memcheck, which fails on a branch or an index
#                that depends on one  [run ct]
#   make tsan    run the tool's -j tests and the many-message hashing tests
#                under ThreadSanitizer, with 2, 3 and 16 threads  [run test]
#   make tidy    run clang-tidy over the sources  [run tidy]
#   make format  apply clang-format (make format-check only checks)  [tidy]
#   make install install into PREFIX (default ./install), in the GNU layout  [run]
#   make package the Debian packages brevimo and libbrevimo-dev, in
#                build/package/, judged by lintian  [run package]
#   make package-windows  a .zip of the Windows programs, in
#                build/package-windows/  [run windows]
#   make deps    install the packages of every purpose

FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS ?= 3600
FUZZ_LONG_JOBS ?= 2
# The test programs make tsan runs: the tool's threads and the job manager.
TSAN_TESTS := digest_jobs_test sha256sum_differential_test sha256sum_differential_conditions_test \
	sha256_many_test digest_pipeline_test
PREFIX ?= $(CURDIR)/install
DEPS := ./scripts/install-deps

.PHONY: all deps deps-run deps-test deps-cross deps-bench deps-fuzz deps-ct deps-tidy deps-format \
	deps-package deps-package-windows \
	run test test-release test-asan test-cross test-windows test-arm64 bench bench-file bench-process \
	fuzz fuzz-long \
	ct tsan tidy format format-check install package package-windows clean

all: run

deps:
	@$(DEPS) run test cross windows bench fuzz ct tidy package
deps-run:
	@$(DEPS) run
deps-test:
	@$(DEPS) run test
deps-cross:
	@$(DEPS) run test cross
deps-bench:
	@$(DEPS) run test bench
deps-fuzz:
	@$(DEPS) run fuzz
deps-ct:
	@$(DEPS) run ct
deps-tidy:
	@$(DEPS) run tidy
deps-format:
	@$(DEPS) tidy
deps-package:
	@$(DEPS) run package
deps-package-windows:
	@$(DEPS) run windows

# The product alone, for run, install and tidy: the release settings without
# the tests and the benchmarks, so that it needs none of their packages.
build/run/build.ninja: | deps-run
	cmake --preset release -B build/run -DBREVIMO_BUILD_TESTS=OFF -DBREVIMO_BUILD_BENCH=OFF

# The release preset builds the tests and the benchmarks as well.
build/release/build.ninja build/asan/build.ninja build/tsan/build.ninja: | deps-test
build/ct/build.ninja: | deps-ct
build/windows/build.ninja build/arm64/build.ninja: | deps-cross
build/fuzz/build.ninja: | deps-fuzz
build/package/build.ninja: | deps-package
build/package-windows/build.ninja: | deps-package-windows
build/%/build.ninja:
	cmake --preset $*

# Both programs: build/run/veltaro_desktop and build/run/tool/brevimo.
run: deps-run build/run/build.ninja
	cmake --build build/run --target veltaro_desktop brevimo
	@mkdir -p run
	cd run && ../build/run/veltaro_desktop

test: test-release test-asan

test-release: deps-test build/release/build.ninja
	cmake --build --preset release
	ctest --preset release

test-asan: deps-test build/asan/build.ninja
	cmake --build --preset asan
	ctest --preset asan

test-cross: test-windows test-arm64

test-windows: deps-cross build/windows/build.ninja
	cmake --build --preset windows
	ctest --preset windows

test-arm64: deps-cross build/arm64/build.ninja
	cmake --build --preset arm64
	ctest --preset arm64

bench: deps-bench build/release/build.ninja
	cmake --build --preset release --target brevimo_bench
	./scripts/run-bench build/release/bench/brevimo_bench

bench-file: deps-bench build/release/build.ninja
	cmake --build --preset release --target brevimo brevimo_read_floor
	./bench/sha256_file_bench.sh build/release/tool/brevimo

bench-process: deps-bench build/release/build.ninja
	cmake --build --preset release --target brevimo brevimo_process_cost
	./bench/process_cost_bench.sh build/release/tool/brevimo

fuzz: deps-fuzz build/fuzz/build.ninja
	cmake --build --preset fuzz
	./scripts/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS)

fuzz-long: deps-fuzz build/fuzz/build.ninja
	cmake --build --preset fuzz
	./scripts/run-fuzzers -j $(FUZZ_LONG_JOBS) --merge build/fuzz/fuzz $(FUZZ_LONG_SECONDS)

# --track-origins names the secret an error comes from.
ct: deps-ct build/ct/build.ninja
	cmake --build --preset ct --target constant_time_driver
	valgrind --tool=memcheck --error-exitcode=1 --track-origins=yes \
	  build/ct/tests/ct/constant_time_driver

tsan: deps-test build/tsan/build.ninja
	cmake --build --preset tsan --target brevimo $(TSAN_TESTS)
	./scripts/run-tsan build/tsan $(TSAN_TESTS)

tidy: deps-tidy build/run/build.ninja
	./scripts/run-clang-tidy build/run

format: deps-format
	find include src tool tests bench fuzz -name '*.h' -o -name '*.inc' -o -name '*.cpp' | xargs clang-format-14 -i

format-check: deps-format
	find include src tool tests bench fuzz -name '*.h' -o -name '*.inc' -o -name '*.cpp' | xargs clang-format-14 --dry-run -Werror

# Only what is installed is built: the programs, the library and the pages.
install: deps-run build/run/build.ninja
	cmake --build build/run --target veltaro_desktop brevimo brevimo_engines brevimo_docs
	cmake --install build/run --prefix $(PREFIX)

# lintian judges the packages: an error fails the target, warnings are shown.
package: deps-package build/package/build.ninja
	cmake --build --preset package
	rm -f build/package/*.deb
	cd build/package && cpack -G DEB
	lintian --fail-on error build/package/*.deb

package-windows: deps-package-windows build/package-windows/build.ninja
	cmake --build --preset package-windows
	rm -f build/package-windows/*.zip
	cd build/package-windows && cpack -G ZIP

clean:
	rm -rf build run install
