#pragma once

// What the folder list and the collection list share: their row height
// follows the browser's font scale.
namespace FolderListRows
{
// Twice the whole part of 35 x the font-size multiplier, at least 1.
int rowHeight();
}
