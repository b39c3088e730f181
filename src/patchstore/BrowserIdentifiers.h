#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Names of the nodes and properties of patch trees, the metadata library, the
// browser's lists and the browser settings. Patch files, the library file,
// collection files and the user-settings file all use these texts, so they
// bind files already on users' disks: never change one. Compared exactly,
// with case.
//
// Each is an `inline const juce::Identifier`, initialised before anything a
// unit defines after including this header, so static initialisers may use
// them.
namespace BrowserIdentifiers
{
inline const juce::Identifier noFilterID { "ALL" };               // first row of every filter list
inline const juce::Identifier pathID { "path" };                  // absolute patch-file path
inline const juce::Identifier nameID { "name" };                  // patch name; collection name on a collection root
inline const juce::Identifier authorID { "author" };
inline const juce::Identifier collectionID { "collection" };
inline const juce::Identifier notesID { "notes" };
inline const juce::Identifier categoryID { "category" };
inline const juce::Identifier typesID { "types" };                // "a,b," lists; "types0".. on library nodes
inline const juce::Identifier timbresID { "timbres" };
inline const juce::Identifier favID { "favourite" };              // "0" or "1"
inline const juce::Identifier instrumentID { "instrument" };
inline const juce::Identifier selectedID { "selected" };
inline const juce::Identifier multidragID { "multidrag" };
inline const juce::Identifier InitID { "Init" };
inline const juce::Identifier alphaID { "alpha" };
inline const juce::Identifier colOrderID { "colOrder" };
inline const juce::Identifier metaDataID { "metadata" };          // child of a patch tree
inline const juce::Identifier paramDataID { "parameter_data" };   // child of a patch tree
inline const juce::Identifier assignedPatchID { "assigned_patch" };
inline const juce::Identifier macroLabel1ID { "macro_label1" };
inline const juce::Identifier macroLabel2ID { "macro_label2" };
inline const juce::Identifier macroLabel3ID { "macro_label3" };
inline const juce::Identifier macroLabel4ID { "macro_label4" };
inline const juce::Identifier ZUZPropsID { "ZUZ_Props" };         // browser settings in the user-settings file
inline const juce::Identifier MetadataLibraryID { "MD_LIB" };     // root of the metadata library
inline const juce::Identifier MdlChildID { "Patch" };             // one library node
}
