#!/bin/sh
# The plain-C++ thread code under ThreadSanitizer. Tests whose suite name ends in "Qt" hand work
# through Qt's event queue; Debian's Qt is not instrumented, so ThreadSanitizer cannot see that
# queue's ordering and reports false races there: those suites stay out of this run, which
# takes the thread suites by name.
set -eu
cd "$(dirname "$0")/.."
# clang builds this in about half the time GCC takes.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVIK_TSAN=ON -DORVIK_PCH=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/tsan -j "$(nproc)" --target tsan_thread_tests
export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$PWD/tests/tsan.supp"
build/tsan/tests/tsan_thread_tests \
    --gtest_filter='MWCustomThread.*:Slices/WaitForSignalTimeout.*:QueuedJobTest.*:QueuedExJob.*:WorkerThreadPool.*:HandlerCollection.*:WorkerPool.*:ThumbnailWorkers.*:DocumentReaderThreads.*:PNGWriterTest.*'
