# A thin front for CMake: make run, make test, make bench, make fuzz,
# make install, make format, make web. Warnings are errors in these builds.
# The web edition's page reader is built with the rest (WEB=OFF leaves it
# out, and its browser tests with it).
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
# Readers for other processors, built with Debian's cross compilers.
CROSS_READERS ?= aarch64 armhf riscv64
WEB ?= ON
CONFIGURE = cmake -S . -DQUIRE_WERROR=ON -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
  -DQUIRE_CROSS_READERS="$(CROSS_READERS)" $(CMAKE_FLAGS)

.PHONY: all configure run test bench fuzz install format deps clean web

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	$(CONFIGURE) -B $(BUILD) -DQUIRE_WEB_READER=$(WEB) >/dev/null

# The web edition's page reader alone, in $(BUILD)/readers/web/.
web: configure
	cmake --build $(BUILD) --target quire_web_reader

# Only what it shows: the two programs, the guide bound into the reader and
# HELP.DOC beside it.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quire quire-bind
	./$(BUILD)/quire

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(CONFIGURE) -B $(ASAN_BUILD) -DQUIRE_SANITIZE=ON -DQUIRE_BENCH=OFF \
	  -DQUIRE_CROSS_READERS= >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: all
	cmake --build $(BUILD) -j $(JOBS) --target bench

# The programs, the readers for each processor and the web page reader,
# HELP.DOC, the manuscript format and the manual pages under PREFIX (staged
# under DESTDIR when it is set). The readers look for HELP.DOC under the
# PREFIX they are built for, so they are built for it in a folder of their
# own: BUILD stays as it is.
INSTALL_BUILD ?= build-install
install: deps
	$(CONFIGURE) -B $(INSTALL_BUILD) -DQUIRE_TESTS=OFF -DQUIRE_BENCH=OFF -DQUIRE_WEB_READER=$(WEB) >/dev/null
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(INSTALL_BUILD)

# The fuzzers build with clang in a folder of their own; new inputs go to a
# scratch corpus there, the seeds in fuzz/corpus stay as they are. Each runs
# FUZZ_WORKERS processes side by side (libFuzzer's -jobs and -workers, each
# logging to build-fuzz/fuzz-N.log; -fork, which restarts its jobs, ran at
# less than half the rate). The manuscript fuzzer also starts from seeds
# made at each limit of a book (fuzz/make_seeds.py), takes inputs as long as
# the longest of them, and knows the markup's words. It runs twice, each
# with a corpus of its own: small books first (up to 8 KB, at about five
# times the rate), then the limit seeds, which under ASan cost tens
# of milliseconds each and would otherwise take most of the time.
FUZZ_TIME ?= 60
FUZZ_WORKERS ?= 4
# The entropic schedule counts a feature as rare only up to 16 sightings
# (not 255): past that it no longer looks each one up among the rarest on
# every run, which took half of the manuscript fuzzer's time on a busy
# machine, and the rarest still weigh the choice of input.
FUZZ_RUN = -jobs=$(FUZZ_WORKERS) -workers=$(FUZZ_WORKERS) -max_total_time=$(FUZZ_TIME) \
  -entropic_feature_frequency_threshold=16
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUIRE_WERROR=ON -DQUIRE_FUZZ=ON -DQUIRE_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	mkdir -p build-fuzz/corpus/payload build-fuzz/corpus/manuscript \
	  build-fuzz/corpus/manuscript-limits build-fuzz/corpus/book_file
	python3 fuzz/make_seeds.py build-fuzz/seeds/manuscript >/dev/null
	cd build-fuzz && rm -f fuzz-*.log && ./check_payload_fuzzer $(FUZZ_RUN) \
	  corpus/payload ../fuzz/corpus/payload; tail -n 2 fuzz-*.log
	cd build-fuzz && rm -f fuzz-*.log && ./manuscript_fuzzer $(FUZZ_RUN) \
	  -max_len=8192 -dict=../fuzz/manuscript.dict \
	  corpus/manuscript ../fuzz/corpus/manuscript; tail -n 2 fuzz-*.log
	cd build-fuzz && rm -f fuzz-*.log && ./manuscript_fuzzer $(FUZZ_RUN) \
	  -max_len=131072 -dict=../fuzz/manuscript.dict \
	  corpus/manuscript-limits seeds/manuscript; tail -n 2 fuzz-*.log
	cd build-fuzz && rm -f fuzz-*.log && ./book_file_fuzzer $(FUZZ_RUN) \
	  corpus/book_file ../fuzz/corpus/payload; tail -n 2 fuzz-*.log
	mkdir -p build-fuzz/corpus/glyph
	cd build-fuzz && rm -f fuzz-*.log && ./glyph_fuzzer $(FUZZ_RUN) \
	  corpus/glyph ../fuzz/corpus/glyph; tail -n 2 fuzz-*.log
	mkdir -p build-fuzz/corpus/html build-fuzz/corpus/epub
	cd build-fuzz && rm -f fuzz-*.log && ./html_fuzzer $(FUZZ_RUN) \
	  corpus/html ../fuzz/corpus/html; tail -n 2 fuzz-*.log
	cd build-fuzz && rm -f fuzz-*.log && ./epub_fuzzer $(FUZZ_RUN) \
	  corpus/epub ../fuzz/corpus/epub; tail -n 2 fuzz-*.log

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

deps:
	@bash .ci/deps.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(INSTALL_BUILD) build-fuzz build-release
