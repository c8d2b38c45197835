# What a person types. See README.md.
SHELL := /bin/bash
# Half the cores, 2 at least and 8 at most: a build on a shared server
# leaves room for everybody else. JOBS=n sets it.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); n=$$(( (n + 1) / 2 )); echo $$(( n < 2 ? 2 : n > 8 ? 8 : n )))

# What building and running the program need (the fallback font of the
# graphs is read at run time). `make build` and `make demo` install these.
DEB_PACKAGES := zlib1g-dev libminizip-dev libbz2-dev libc-ares-dev libpng-dev \
                libjpeg62-turbo-dev cmake ninja-build pkg-config g++ xfonts-unifont

# What only the tests use: GoogleTest, the real peers they talk to on
# loopback (DNS without the daemon package's service, FTP, SMTP, a browser)
# and the checkers of the files written. `make test` adds these.
TEST_PACKAGES := libgtest-dev bzip2 gzip curl python3-html5lib dnsmasq-base python3-xlrd unrtf \
                 giflib-tools pngcheck python3-pyftpdlib python3-aiosmtpd qpdf poppler-utils \
                 chromium python3-websocket universal-ctags fonts-urw-base35

# Only `make fuzz` builds with them.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev

# Only the benchmarks: their library, the timer and the peer they compare against.
BENCH_PACKAGES := libbenchmark-dev time analog

.PHONY: deps test-deps build test tsan fuzz demo bench clean install uninstall

deps:
	@./scripts/install-deps.sh "to build and run xvltx" $(DEB_PACKAGES)

test-deps: deps
	@./scripts/install-deps.sh "for the tests" $(TEST_PACKAGES)

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DXVLTX_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

test: test-deps
	@cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXVLTX_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	@# A plain program too, for the test that runs it under an address-space
	@# limit the sanitised one cannot start in.
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DXVLTX_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS) --target xvltx
	@# The long functions, told here as ctest shows only what fails.
	@./scripts/check-function-length.sh
	@cd build-test && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  XVLTX_PLAIN_BINARY=$(CURDIR)/build/xvltx \
	  ctest --output-on-failure -j $(JOBS)

# The tests of the threaded parts, the program they run included, built with
# the thread sanitizer: any data race fails them. The engine's: the threaded
# run and the DNS lookups; the network's: the HTTP server, its web runs and
# queries, and the remote console.
TSAN_TESTS := ThreadedRun.*:CountingModeRun.*:BlockReading.*:ReadAhead.*:RunOverFiles.RealTimePassesReadWhatIsAppended:PostCalcTest.*:NameIdCounting.*:DnsCacheTest.*:DnsHostNames.*:DnsLookupLimit.*:ReverseDnsTest.*
TSAN_NET_TESTS := ^(HttpServerTest|HttpAccessTest|HttpServerStart|HttpProgram|HttpRoutes|HttpToken|QueryTest|Console[A-Za-z]*)\.
tsan: test-deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXVLTX_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target xvltx test_engine test_net
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  VLTXHOME=$(CURDIR)/home/ ./tests/test_engine --gtest_filter='$(TSAN_TESTS)'
	@# Each in a process of its own, as ctest runs them: the server keeps the
	@# folders it started with for the whole process.
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_NET_TESTS)'

# The fuzz targets of tests/fuzz/ under libFuzzer with the address and
# undefined-behaviour sanitizers, FUZZ_SECONDS each (JOBS at a time), from
# their corpus; what they find lands in build-fuzz/findings/.
FUZZ_SECONDS ?= 180
fuzz: deps
	@./scripts/install-deps.sh "for the fuzzer (clang and libFuzzer)" $(FUZZ_PACKAGES)
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DXVLTX_TESTS=OFF -DXVLTX_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@./scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

# PREFIX (default /usr/local) and DESTDIR as usual: the binary goes to
# $(DESTDIR)$(PREFIX)/bin, the home folder to $(DESTDIR)$(PREFIX)/share/xvltx
# (where the program finds it without VLTXHOME), the manual page to
# share/man/man1 and the README to share/doc/xvltx. `make uninstall` removes
# what the last install put in place (build/install_manifest.txt).
PREFIX ?= /usr/local
BUILD_DIR ?= build
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	@./scripts/uninstall.sh $(BUILD_DIR)

demo: build
	@./scripts/demo.sh

bench: deps
	@./scripts/install-deps.sh "for the benchmarks" $(BENCH_PACKAGES)
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DXVLTX_TESTS=OFF -DXVLTX_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@./bench/run.sh

clean:
	rm -rf build build-test build-tsan build-fuzz build-bench out
