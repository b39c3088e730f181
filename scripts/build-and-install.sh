#!/usr/bin/env bash
# Builds Ulka in Release and installs the VST3 bundle into ~/.vst3 and the
# Standalone application beside it, and the factory content (slot patches,
# reverb presets and the module and sequencer preset folders) into the
# machine-wide product folder.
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

# The machine-wide product folder the plug-in reads its factory content from
# (Paths::getPathToMasterPresetsFolder(): JUCE's shared application-data
# folder on Linux is /opt). Factory files are replaced; anything else there,
# such as the user's own module and sequencer presets, stays.
master="/opt/Application Support/Kestrow/Ulka"
as_root=()
if ! mkdir -p "$master" 2>/dev/null || [ ! -w "$master" ]; then
    as_root=(sudo)
fi
"${as_root[@]}" mkdir -p "$master/Presets" "$master/ReverbPresets" \
    "$master/TAVOPresets" "$master/SEQPresets" \
    "$master/Presets/TAVOPresets/User" "$master/Presets/SEQPresets/User"
"${as_root[@]}" cp -R src/resources/factory/. "$master/"
"${as_root[@]}" chmod -R a+rX "$master"

# Rebuild each user's patch index when the browser next opens, so that new
# factory patches appear: the browser rescans once when it finds this marker.
# (JUCE on Linux keeps it under ~/.config whatever XDG_CONFIG_HOME says.)
user_data="$HOME/.config/Application Support/Kestrow/Ulka"
mkdir -p "$user_data"
touch "$user_data/.scan"

# The installing user's own folders: the user patch folder (the save panel's
# first save location) and the module and sequencer preset folders used when
# the machine-wide "User" folders above are not theirs to write.
user_patches="$HOME/.config/Audio/Presets/Kestrow/Ulka"
mkdir -p "$user_patches" "$user_data/Presets/TAVOPresets/User" "$user_data/Presets/SEQPresets/User"

echo "Installed the VST3 plug-in:  $dest/Ulka.vst3"
echo "Installed the Standalone app: $dest/Ulka-Standalone"
echo "Installed the factory content: $master"
echo "Your patches are saved in:     $user_patches"
