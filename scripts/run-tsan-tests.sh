#!/usr/bin/env bash
# Builds the processor and editor tests under ThreadSanitizer and runs the
# ones that drive the processor from several threads: its whole life beside
# a dispatching message thread (built and released on a host's thread over a
# slow user folder, played, automated, restored, its editor opened and
# closed), restores and saves off the message thread, its life on a worker
# that the message thread waits for or beside a busy message thread, MIDI
# learn while blocks render, the editor beside an audio thread. Any reported race fails the run.
#
# Not part of scripts/run-tests.sh: the cold CI build has no room for a third
# build of the sources. Run it before submitting a change that touches
# threads, the processor's construction or destruction, or what it hands to
# the message thread. Usage: scripts/run-tsan-tests.sh [build jobs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${1:-3}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

echo "== configuring the ThreadSanitizer build"
cmake -S . -B build/ci-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULKA_WERROR=ON -DULKA_SANITIZE_THREAD=ON \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
      -DULKA_BUILD_HOST_TEST=OFF -DULKA_BUILD_BENCH=OFF > build-ci-tsan-configure.log 2>&1 \
    || { cat build-ci-tsan-configure.log; exit 1; }
rm -f build-ci-tsan-configure.log

echo "== building the processor and editor tests"
cmake --build build/ci-tsan -j "$jobs" --target ulka_processor_tests ulka_editor_tests

processor_tests=(
    "ProcessorStateChunk.AFreshInstanceGetsEveryValueThePatchNameAndTheLocksBack"
    "ProcessorStateChunk.AHostRestoreKeepsATempoOfZero"
    "ProcessorStateChunk.SavesAndRestoresOnTwoThreadsWhilePatchesLoad"
    "ProcessorStateChunk.ARestoreOnAHostThreadChangesTheTreesOnlyWhileTheMessageThreadWaits"
    "MidiCCTest.LearningWhileBlocksRenderOnAnotherThread"
    "ProcessorPatchLoad.ARestoreOffTheMessageThreadReachesTheEngineWithoutAMessageLoop"
    "ApplyPatch.APatchWithTempoZeroPlaysAt120OnEveryThread"
    "UserSettingsFiles.AHostSaveOffTheMessageThreadCopiesTheTreesOnTheMessageThread"
    "ProcessorConstruction.*"
    "ProcessorBesideTheMessageThread.*"
    "GroupSwitches.*"
    "SetterParams.*"
)
editor_tests=(
    "ProcessorLifeOnThreads.*"
    "EditorWindowTest.OpenResizeAndCloseWhileAnotherThreadPlaysAndAutomates"
    "EditorRefresh.TheStepLampMovesWhileTheSequencerRunsOnAnAudioThread"
    "GUITest.ChangesFromTwoThreadsWhileTheEditorRuns"
)

join() { local IFS=":"; echo "$*"; }

# A report ends the run with a failure; the second stack of a lock-order
# report names where the other lock was taken.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

echo "== running the processor's threaded tests"
build/ci-tsan/tests/ulka_processor_tests --gtest_color=no "--gtest_filter=$(join "${processor_tests[@]}")"

echo "== running the editor's threaded tests"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    build/ci-tsan/tests/ulka_editor_tests --gtest_color=no "--gtest_filter=$(join "${editor_tests[@]}")"

echo "== done: no race reported"
