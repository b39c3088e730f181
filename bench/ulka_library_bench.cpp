// Library panel benchmark: run by hand (under xvfb-run when there is no
// display), never as a test. Fills the metadata library with generated patch
// nodes, builds the library panel over it and times the user actions that
// rebuild the patch list: tag clicks in each column, the AND/OR switches, sort
// changes and search keystrokes. Each action runs 20 times; the median and
// the worst run are printed against the interactivity budget. A run ends when
// the patch list is rebuilt and every list has taken up its new rows.
//
//   ulka_library_bench [number of patches, 5000 by default] [only the actions whose name contains this]

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "support/BareProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace BI = BrowserIdentifiers;
using Clock = std::chrono::steady_clock;

constexpr int runsPerAction = 20;
constexpr double actionMedianBudgetMs = 50.0;
constexpr double actionWorstBudgetMs = 100.0;
constexpr double buildBudgetMs = 250.0;

const char* const categories[] { "Bass", "Lead", "Pad", "Keys", "Pluck", "Brass", "Strings", "FX",
                                 "Arp", "Drums", "Sequence", "Organ", "Bell", "Choir" };
const char* const typeTags[] { "Bass", "Lead", "Pad", "Keys", "Arp", "Mono", "Poly", "Chord", "Sequence",
                               "Percussive", "Ambient", "Cinematic", "Classic", "Modern", "Evolving", "Split" };
const char* const timbreTags[] { "Dark", "Bright", "Warm", "Cold", "Soft", "Hard", "Wide", "Thin",
                                 "Fat", "Clean", "Dirty", "Airy" };
const char* const nameWords[] { "Deep", "Glass", "Velvet", "Iron", "Solar", "Lunar", "Hollow", "Crystal", "Rusty",
                                "Silver", "Analog", "Drift", "Echo", "Pulse", "Storm", "Ember", "Frost", "Neon" };

template <typename T, size_t N>
const char* pick (juce::Random& random, T (&words)[N])
{
    return words[random.nextInt ((int) N)];
}

// Up to four distinct tags of the pool.
juce::StringArray someTags (juce::Random& random, const char* const* pool, int poolSize)
{
    juce::StringArray tags;
    const auto wanted = random.nextInt (5);

    while (tags.size() < wanted)
        tags.addIfNotAlreadyThere (pool[random.nextInt (poolSize)]);

    return tags;
}

// A library of about twenty collections, with categories, up to four types
// and timbres per patch, some favourites and a few alpha patches. The names
// are unique; the files are never read.
void fillLibrary (juce::ValueTree& library, int numPatches, const juce::File& folder)
{
    juce::Random random (1234);

    for (int i = 0; i < numPatches; ++i)
    {
        const auto name = juce::String (pick (random, nameWords)) + " " + pick (random, nameWords) + " "
                          + juce::String (i).paddedLeft ('0', 4);
        juce::ValueTree node (BI::MdlChildID);
        node.setProperty (BI::nameID, name, nullptr);
        node.setProperty (BI::pathID, folder.getChildFile (name + ".ulka").getFullPathName(), nullptr);
        node.setProperty (BI::collectionID, "Collection " + juce::String (1 + random.nextInt (20)).paddedLeft ('0', 2), nullptr);
        node.setProperty (BI::categoryID, pick (random, categories), nullptr);
        node.setProperty (BI::favID, random.nextInt (7) == 0 ? "1" : "0", nullptr);

        if (random.nextInt (25) == 0)
            node.setProperty (BI::alphaID, random.nextInt (200), nullptr);

        const auto types = someTags (random, typeTags, (int) std::size (typeTags));
        const auto timbres = someTags (random, timbreTags, (int) std::size (timbreTags));

        for (int k = 0; k < types.size(); ++k)
            node.setProperty ("types" + juce::String (k), types[k], nullptr);

        for (int k = 0; k < timbres.size(); ++k)
            node.setProperty ("timbres" + juce::String (k), timbres[k], nullptr);

        library.appendChild (node, nullptr);
    }
}

struct Figures
{
    double medianMs = 0.0, worstMs = 0.0;
};

Figures measure (const std::function<void (int run)>& prepare, const std::function<void (int run)>& action)
{
    std::vector<double> times;

    for (int run = 0; run < runsPerAction; ++run)
    {
        prepare (run);
        const auto start = Clock::now();
        action (run);
        times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return { 0.5 * (times[runsPerAction / 2 - 1] + times[runsPerAction / 2]), times.back() };
}

juce::String onlyActions; // from the command line: time only actions whose name contains this

void report (const juce::String& action, const Figures& f, double medianBudget, double worstBudget)
{
    const auto ok = f.medianMs < medianBudget && f.worstMs < worstBudget;
    std::printf ("%-34s %9.2f %9.2f   < %3.0f / %3.0f   %s\n", action.toRawUTF8(), f.medianMs, f.worstMs, medianBudget, worstBudget,
                 ok ? "ok" : "OVER");
}

// Times one action (after its untimed preparation) and prints its figures.
void run (const juce::String& action, const std::function<void (int)>& prepare, const std::function<void (int)>& act,
          double medianBudget = actionMedianBudgetMs, double worstBudget = actionWorstBudgetMs)
{
    if (action.contains (onlyActions))
        report (action, measure (prepare, act), medianBudget, worstBudget);
}

struct Bench
{
    explicit Bench (int numPatches)
    {
        manager->getLibrary().getLibraryTree().removeAllChildren (nullptr);
        fillLibrary (manager->getLibrary().getLibraryTree(), numPatches, folders[1]);
        manager->patchSortState.setProperty ("id", 1, nullptr);
        parent.setBounds (0, 0, 2551, 763);
    }

    ~Bench()
    {
        panel.reset();
        manager.reset();
        scratch.deleteRecursively();
    }

    void build()
    {
        panel.reset();
        panel = std::make_unique<KwJuce_ZUZ_PatchLibrary> (folders, *manager, gui, alerts);
        panel->setLookAndFeel (&lf);
        panel->onFavouriteChanged = [] (bool, juce::ValueTree&) {};
        panel->onAlphaChanged = [] (int, juce::ValueTree&) {};
        panel->setBounds (parent.getLocalBounds());
        parent.addAndMakeVisible (*panel);
        settle();
    }

    // Delivers what the action left for later: the stored search's change
    // message and the lists' refreshes, which take up the new rows.
    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        for (auto* list : { &panel->collectionList, &panel->categoryList, &panel->typesList, &panel->timbresList,
                            static_cast<KwJuce_ZUZ_List*> (&panel->patchList) })
            list->handleUpdateNowIfNeeded();
    }

    // A click on a tag row, with Command held to add or remove it.
    void click (KwJuce_ZUZ_List& list, const juce::String& tag, bool command = false)
    {
        const auto row = list.listTree.indexOf (list.listTree.getChildWithName (tag));

        if (row < 0)
        {
            std::printf ("no row %s in %s\n", tag.toRawUTF8(), list.listTree.getType().toString().toRawUTF8());
            return;
        }

        // A row already selected takes the click on mouse-up, as the list
        // box's rows do.
        const auto mods = command ? juce::ModifierKeys (juce::ModifierKeys::commandModifier) : juce::ModifierKeys();
        list.selectRowsBasedOnModifierKeys (row, mods, list.isRowSelected (row));

        if (command && list.getNumSelectedRows() == 0)
            list.setToValue (0, true);

        settle();
    }

    // The tag of row 1 + k, cycling over the list's tags ("ALL" left out).
    static juce::String tagAt (const KwJuce_ZUZ_List& list, int k)
    {
        const auto numTags = list.listTree.getNumChildren() - 1;
        return numTags > 0 ? list.getRowName (1 + k % numTags) : juce::String();
    }

    void type (const juce::String& text)
    {
        auto& field = panel->patchHeader.searchBar;
        field.setText (text, false);
        panel->textEditorTextChanged (field);
        settle();
    }

    int numListed() const { return panel->patchList.listTree.getNumChildren(); }

    std::unique_ptr<KwJuce_UniversalPatchManager> makeManager()
    {
        for (auto& f : folders)
            f.createDirectory();

        return std::make_unique<KwJuce_UniversalPatchManager> (state, folders, folders, scratch.getChildFile ("settings.xml"),
                                                               scratch.getChildFile ("ZUZ_md_lib.xml"));
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> ("A", "A", 0.0f, 1.0f, 0.5f));
        return l;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("librarybench", "", false);
    juce::Array<juce::File> folders { scratch.getChildFile ("Factory"), scratch.getChildFile ("User") };
    ulka::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "savedParams", layout() };
    std::unique_ptr<KwJuce_UniversalPatchManager> manager = makeManager();
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*manager);
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    juce::Component parent;
    KwJuce_ZUZ_AlertManager alerts { &parent };
    std::unique_ptr<KwJuce_ZUZ_PatchLibrary> panel;
};
}

int main (int argc, char* argv[])
{
    const auto numPatches = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 5000;
    onlyActions = argc > 2 ? juce::String (argv[2]) : juce::String();
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    Bench bench (numPatches);
    auto& b = bench;
    const auto noPreparation = [] (int) {};

    std::printf ("Library panel over %d generated patches, %d runs per action\n", numPatches, runsPerAction);
    std::printf ("%-34s %9s %9s   %-11s\n", "action", "median ms", "worst ms", "budget ms");

    run ("build the panel", noPreparation, [&] (int) { b.build(); }, buildBudgetMs, buildBudgetMs);

    if (b.panel == nullptr)
        b.build();

    // A loaded patch, so that every rebuild highlights it again.
    b.panel->patchList.currentNode = b.manager->getLibrary().getLibraryTree().getChild (numPatches / 2);
    std::printf ("  (%d collections, %d categories, %d types, %d timbres, %d patches listed)\n",
                 b.panel->collectionList.getNumRows() - 1, b.panel->categoryList.getNumRows() - 1,
                 b.panel->typesList.getNumRows() - 1, b.panel->timbresList.getNumRows() - 1, b.numListed());

    auto& collections = b.panel->collectionList;
    auto& categories = b.panel->categoryList;
    auto& types = b.panel->typesList;
    auto& timbres = b.panel->timbresList;
    const auto clickTag = [&b] (KwJuce_ZUZ_List& list, int offset, bool command = false)
    {
        return [&b, &list, offset, command] (int run) { b.click (list, b.tagAt (list, run + offset), command); };
    };
    const auto clickAll = [&b] (KwJuce_ZUZ_List& list) { return [&b, &list] (int) { b.click (list, "ALL"); }; };

    run ("Collection: one collection", noPreparation, clickTag (collections, 0));
    run ("Collection: add a second", clickTag (collections, 0), clickTag (collections, 7, true));
    run ("Collection: back to ALL", clickTag (collections, 0), clickAll (collections));
    run ("Category: one category", noPreparation, clickTag (categories, 0));
    run ("Category: back to ALL", clickTag (categories, 0), clickAll (categories));

    for (const auto andMode : { false, true })
    {
        if (b.panel->typeAndMode != andMode)
            b.panel->typeAndOrButton.triggerClick();

        if (b.panel->timbreAndMode != andMode)
            b.panel->timbreAndOrButton.triggerClick();

        b.click (categories, "ALL");
        const juce::String mode = andMode ? " (AND)" : " (OR)";
        const auto twoTypes = [&] (int run) { b.click (types, b.tagAt (types, run)); b.click (types, b.tagAt (types, run + 3), true); };

        run ("Types: one type" + mode, noPreparation, clickTag (types, 0));
        run ("Types: add a second" + mode, clickTag (types, 0), clickTag (types, 3, true));
        run ("Types: remove one of two" + mode, twoTypes, clickTag (types, 3, true));
        run ("Timbres: one timbre" + mode, clickAll (types), clickTag (timbres, 0));
        run ("Timbres: add a second" + mode, clickTag (timbres, 0), clickTag (timbres, 5, true));
    }

    b.click (categories, "ALL");
    const auto selectTwo = [&b] (KwJuce_ZUZ_List& list)
    {
        return [&b, &list] (int run) { b.click (list, b.tagAt (list, run)); b.click (list, b.tagAt (list, run + 1), true); };
    };
    run ("Types AND/OR switch", selectTwo (types), [&] (int) { b.panel->typeAndOrButton.triggerClick(); b.settle(); });
    b.click (types, "ALL");
    run ("Timbres AND/OR switch", selectTwo (timbres), [&] (int) { b.panel->timbreAndOrButton.triggerClick(); b.settle(); });

    b.click (timbres, "ALL");
    b.type ({});
    std::printf ("  (%d patches listed for the sort and search runs)\n", b.numListed());
    run ("Sort change (whole library)", noPreparation, [&] (int run) { b.panel->sortTypeChanged (1 + (run + 1) % 4); b.settle(); });
    b.panel->sortTypeChanged (1);
    b.settle();

    // Typing a word letter by letter, deleting it again and searching the
    // whole library with "~".
    const juce::StringArray keystrokes { "s", "si", "sil", "silv", "sil", "si", "s", "", "~", "~e", "~ec", "~e", "~", "",
                                         "0", "00", "001", "00", "0", "" };
    run ("Search keystroke", noPreparation, [&] (int run) { b.type (keystrokes[run % keystrokes.size()]); });
    return 0;
}
