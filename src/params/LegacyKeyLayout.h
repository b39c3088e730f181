#pragma once

#include <juce_core/juce_core.h>

// The key layout of the flat (key, value) state that older versions stored in
// host chunks and preset files. Each key 0-703 stands for one ID:
//   keys   0-91   global entries 0-91 of ParameterSuffix::presetParameterList
//   keys  92-627  eight module blocks of 67 keys: the module list without
//                 "vcfkeyscalecurve" (position 47), which older states lack
//   keys 628-703  global entries 92-167 of presetParameterList
// Keys 18 and 19 carry the older zoom state (a flag that is 1.0 when a module
// was zoomed, then the module number); turning them into "GlobalZoomState"
// is the converter's job, not the layout's.
namespace LegacyKeyLayout
{
constexpr int numKeys = 704;
constexpr int firstModuleKey = 92;
constexpr int keysPerModule = 67;
constexpr int numModules = 8;
constexpr int firstTailKey = firstModuleKey + numModules * keysPerModule; // 628
constexpr int zoomFlagKey = 18;
constexpr int zoomModuleKey = 19;

// The text key `key` stands for, position for position: global entries as
// they are ("deactivated", "copy", "paste" included) and module entries as
// "voice" + N + entry ("voice2deactivated" included). Empty outside 0-703.
juce::String entryForKey (int key);

// The parameter ID that a value stored under `key` belongs to, or an empty
// string when the key names nothing: marker entries (global or in a module
// block) and keys outside 0-703. Keys 13 and 14 give "copy" and "paste",
// which name no parameter; whoever applies decoded values skips IDs that
// the parameter state does not know.
juce::String parameterIdForKey (int key);
}
