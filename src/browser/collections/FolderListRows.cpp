/*
 * Gets the list row height from the browser font scale.
 */
#include "browser/collections/FolderListRows.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"

#include <algorithm>

int FolderListRows::rowHeight()
{
    return std::max (1, 2 * static_cast<int> (35.0f * ZUZ_StyleSheet::fontSizeMultiplier));
}
