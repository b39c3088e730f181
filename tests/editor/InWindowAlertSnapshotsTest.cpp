#include "browser/AlertSnapshots.h"
#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"

#include <gtest/gtest.h>

// The browser's alerts as the instrument draws them, and the editor's own
// confirmations, made through the overload that takes their look-and-feel.
TEST (InWindowAlertSnapshots, TheInstrumentsBrowserAndEditorAlerts)
{
    ULKA_ZUZ_LF browserLook { std::make_unique<ULKA_ZUZ_StyleSheet>() };
    ulka::test::checkAlertSnapshots (browserLook, ULKA_ZUZ_LF::alertStyle.areaFraction, "instrument_browser");

    KwJuce_ULKA_AlertLF editorLook;
    ulka::test::checkAlertSnapshots (editorLook, KwJuce_ULKA_AlertLF::areaFraction, "instrument_editor", true, { 0, 0, 2551, 1580 });
}
