#!/usr/bin/env bash
# Builds Ulka in Release and installs the VST3 bundle into ~/.vst3 and the
# Standalone application beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
      -DULKA_BUILD_TESTS=OFF -DULKA_BUILD_BENCH=OFF
cmake --build build/release --target Ulka_VST3 Ulka_Standalone -j "$jobs"

dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Ulka.vst3"
cp -R build/release/Ulka_artefacts/Release/VST3/Ulka.vst3 "$dest/"
cp build/release/Ulka_artefacts/Release/Standalone/Ulka "$dest/Ulka-Standalone"

echo "Installed the VST3 plug-in:  $dest/Ulka.vst3"
echo "Installed the Standalone app: $dest/Ulka-Standalone"
