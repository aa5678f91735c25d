# Builds with CMake into build/. Each target first installs the Debian packages it needs.
BUILD ?= build
JOBS ?= $(shell nproc)

WINDOWS_BUILD ?= build-windows
WEB_BUILD ?= build-web
# The engine's test programs: the tables, the formats, the stores and the file calls, live editing.
ENGINE_TESTS = engine_tests editors_tests fault_tests linux_fault_tests allocation_tests live_tests

.PHONY: run check test test-fresh bench package windows test-windows web run-web clean

run:
	tools/install-deps.sh run
	cmake -S . -B $(BUILD) -DKORVALLA_TESTS=OFF -DKORVALLA_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target korvalla-editor
	$(BUILD)/korvalla-editor

# The quick loop: only the engine's tests, built and run in the same build folder as `make test`.
check:
	tools/install-deps.sh check
	cmake -S . -B $(BUILD) -DKORVALLA_TESTS=ON -DKORVALLA_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(ENGINE_TESTS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L engine

# Every test. Then the program, the engine and its tests built again by clang, which resolves names that GCC
# never emits (a name defined twice) and so shows faults that GCC's build hides.
test: web
	tools/install-deps.sh test
	cmake -S . -B $(BUILD) -DKORVALLA_TESTS=ON -DKORVALLA_BENCH=OFF -DKORVALLA_WEB_SITE=$(CURDIR)/$(WEB_BUILD)/site
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)-clang -DCMAKE_CXX_COMPILER=clang++ -DKORVALLA_TESTS=ON -DKORVALLA_BENCH=OFF
	cmake --build $(BUILD)-clang -j $(JOBS) --target korvalla-editor $(ENGINE_TESTS)
	ctest --test-dir $(BUILD)-clang --output-on-failure -j $(JOBS) -L engine

# `make test` in a bare Debian 12 (debootstrap's minbase with make and git) that holds a clone of
# the committed tree, built under $(BUILD)/ and removed afterwards: shows that `make test` needs
# nothing else. As root.
test-fresh:
	tools/fresh-debian.sh --in $(BUILD) make test

bench: web
	tools/install-deps.sh bench
	cmake -S . -B $(BUILD) -DKORVALLA_TESTS=OFF -DKORVALLA_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target engine_bench paced_save_bench container_bench startup_bench load_memory_bench same_edit_bench live_save_bench
	$(BUILD)/bench/engine_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD)/bench/paced_save_bench $(BUILD)
	$(BUILD)/bench/paced_save_bench /dev/shm 100
	$(BUILD)/bench/container_bench $(BUILD)
	bench/run_startup_bench.sh $(BUILD)/bench/startup_bench
	$(BUILD)/bench/load_memory_bench
	bench/run_live_bench.sh $(BUILD)/bench/live_save_bench
	tools/fetch-browser-driver.sh $(BUILD)/bench/web
	cp tests/web/drivers.mjs bench/web_bench.mjs tools/serve-web.py $(BUILD)/bench/web/
	work=$$(mktemp -d) && node $(BUILD)/bench/web/web_bench.mjs $(WEB_BUILD)/site tests/fixtures $(BUILD)/bench/same_edit_bench $$work; \
	  status=$$?; rm -rf $$work; exit $$status

# The Debian package, built with Debian's hardening flags into $(BUILD)-package/ and checked by lintian.
package:
	tools/install-deps.sh package
	cmake -S . -B $(BUILD)-package -DKORVALLA_TESTS=OFF -DKORVALLA_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
	cmake --build $(BUILD)-package -j $(JOBS)
	cd $(BUILD)-package && cpack -G DEB
	lintian $(BUILD)-package/korvalla-editor_*.deb

# The Windows program, cross-built with mingw-w64 against a Qt for Windows that the first run builds
# (tools/build-qt-windows.sh) and keeps in ~/.cache/korvalla-editor/: in $(WINDOWS_BUILD)/, the zip
# and the setup.
windows:
	tools/install-deps.sh windows
	qt=$$(tools/build-qt-windows.sh) && \
	  cmake -S . -B $(WINDOWS_BUILD) -DKORVALLA_TESTS=ON -DKORVALLA_BENCH=OFF \
	    -DCMAKE_TOOLCHAIN_FILE="$$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
	    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$(CURDIR)/packaging/windows/mingw-toolchain.cmake"
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target korvalla-editor windows-runtime
	cmake --build $(WINDOWS_BUILD) --target windows-release

# Every test of the Windows program, under wine in a wine prefix of the build folder's own.
test-windows: windows
	tools/install-deps.sh test-windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# The browser edition: the engine compiled by Debian's emscripten (whose em++ finds its node
# modules in Debian's own folder) with Debian's zlib source, and the page, in $(WEB_BUILD)/site/.
web:
	tools/install-deps.sh web
	zlib=$$(tools/fetch-zlib-source.sh) && export NODE_PATH=/usr/share/nodejs && \
	  emcmake cmake -S web -B $(WEB_BUILD) -DZLIB_SOURCE="$$zlib" >/dev/null && \
	  cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the site on 127.0.0.1 and prints its address.
run-web: web
	tools/serve-web.py $(WEB_BUILD)/site

clean:
	rm -rf $(BUILD) $(BUILD)-clang $(BUILD)-package $(WINDOWS_BUILD) $(WEB_BUILD)
