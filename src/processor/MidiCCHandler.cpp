#include "processor/MidiCCHandler.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/Paths.h"
#include "patchstore/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const auto& mappingsType = Constants::StateNodes::MidiCCMappings;
const auto& mappingType = Constants::StateNodes::MidiCCMapping;
const auto& parameterIdProperty = Constants::StateNodes::MidiCCParameterID;
const auto& ccNumberProperty = Constants::StateNodes::MidiCCNumber;

const juce::String modulePrefix { "voice" };
// "voice" + one digit: what precedes the suffix in every module parameter ID.
constexpr int modulePrefixLength = 6;

constexpr int sustainController = 64;
constexpr int allNotesOffController = 123;
constexpr int groupEditMode = 0;

// The learn hand-off is sized well beyond what a controller sweep sends
// between two learn steps.
constexpr std::size_t learnBufferRoom = 1024;

// Every mappable parameter ID, in the order of the mapping tree: each module's
// parameters (marker entries included, so that each module has the same
// layout), then the global ones.
std::vector<juce::String> defaultMappingIds()
{
    std::vector<juce::String> ids;
    ids.reserve (MidiCCHandler::numDefaultMappings);

    for (int moduleNumber = 1; moduleNumber <= MidiCCHandler::numModules; ++moduleNumber)
        for (const auto& suffix : ParameterSuffix::TAVO::tavoParameterList)
            ids.push_back (modulePrefix + juce::String (moduleNumber) + suffix);

    for (const auto& id : ParameterSuffix::midiMappableParams)
        ids.push_back (id);

    return ids;
}

// The controller a "CCNumber" value assigns: only a whole number 0-127, read
// from an integer or from its decimal text, assigns one. Anything else (a
// missing or empty value, text that is no number, a fraction, a number out
// of range) leaves the parameter unassigned, -1: read as 0 it would hand the
// parameter to bank select.
int assignedController (const juce::var& value)
{
    constexpr int unassigned = -1;
    constexpr int highestController = 127;

    if (value.isInt() || value.isInt64())
    {
        const auto number = static_cast<juce::int64> (value);
        return number >= 0 && number <= highestController ? static_cast<int> (number) : unassigned;
    }

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        return number >= 0.0 && number <= highestController && number == std::floor (number) ? static_cast<int> (number)
                                                                                              : unassigned;
    }

    if (! value.isString())
        return unassigned;

    const auto text = value.toString().trim();

    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return unassigned;

    const int number = text.getIntValue();
    return number <= highestController ? number : unassigned;
}

bool isEnvelopeTime (const juce::String& suffix)
{
    using namespace ParameterSuffix::TAVO;
    return suffix == env1attack || suffix == env2attack || suffix == env1decay || suffix == env2decay;
}
}

//==============================================================================
MidiCCHandler::MidiCCHandler (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState)
{
    learnBuffer.reserve (learnBufferRoom);
    editModeValue = parameters.getRawParameterValue (ParameterSuffix::Global::EditMode);
}

MidiCCHandler::~MidiCCHandler()
{
    stopTimer();
    writeMappingsFile();

    // Nothing reads the tables any more: the audio thread has stopped before
    // its processor goes.
    published.store (nullptr);
}

//==============================================================================
void MidiCCHandler::loadMappings()
{
    const juce::File file (Paths::getPathToMidiCCXML());
    juce::ValueTree loaded;

    if (file.existsAsFile())
        if (const auto xml = SafeXml::parseFile (file))
            if (xml->hasTagName (mappingsType.toString()))
                loaded = juce::ValueTree::fromXml (*xml);

    auto tree = parameters.state.getOrCreateChildWithName (mappingsType, nullptr);

    if (loaded.isValid())
    {
        tree.copyPropertiesAndChildrenFrom (loaded, nullptr);
        // A file written before a parameter became mappable lacks its node;
        // without one, what is learnt for it could not be stored.
        addMissingDefaultNodes();
    }
    else
    {
        // No file, or one that is not a mapping file: every parameter starts
        // unassigned, and the next write replaces the file.
        tree.removeAllChildren (nullptr);
        tree.removeAllProperties (nullptr);

        for (const auto& id : defaultMappingIds())
            createAndAddMappingNode (id, -1, tree);
    }

    rebuildTableFromTree();
}

void MidiCCHandler::replaceMappings (const juce::ValueTree& mappings)
{
    auto tree = parameters.state.getOrCreateChildWithName (mappingsType, nullptr);
    tree.copyPropertiesAndChildrenFrom (mappings, nullptr);
    rebuildTableFromTree();
}

void MidiCCHandler::addMissingDefaultNodes()
{
    auto tree = getMappingsTree();
    std::set<juce::String> present;

    for (const auto& child : tree)
        present.insert (child.getProperty (parameterIdProperty).toString());

    for (const auto& id : defaultMappingIds())
        if (present.count (id) == 0)
            createAndAddMappingNode (id, -1, tree);
}

void MidiCCHandler::rebuildTableFromTree()
{
    auto tree = getMappingsTree();

    // A node whose number assigns nothing says so, so that its control shows
    // no number and the next write stores -1.
    for (auto child : tree)
        if (const auto& value = child.getProperty (ccNumberProperty); assignedController (value) == -1 && ! value.equals (-1))
            child.setProperty (ccNumberProperty, -1, nullptr);

    const std::lock_guard<std::mutex> guard (editLock);

    assignments.clear();

    for (const auto& child : tree)
    {
        const int controller = assignedController (child.getProperty (ccNumberProperty));

        if (controller == -1)
            continue;

        const auto id = child.getProperty (parameterIdProperty).toString();
        // The first node of an ID wins.
        assignments.emplace (id, std::make_pair (controller, parameters.getParameter (id)));
    }

    publishLocked();
}

//==============================================================================
void MidiCCHandler::setLearnArmed (bool shouldBeArmed)
{
    if (shouldBeArmed)
    {
        // Controllers left over from an earlier arming are not learnt now.
        dropCollectedMessages();
        learnArmed.store (true);
        startTimer (1);
        return;
    }

    learnArmed.store (false);
    stopTimer();
    learnBuffer.clear();
    dropCollectedMessages();
    collectedCount.store (0);
}

KwJuce_View* MidiCCHandler::setLearnTarget (juce::RangedAudioParameter* parameter, KwJuce_View* control) noexcept
{
    learnTargetParameter.exchange (parameter);
    return learnTargetControl.exchange (control);
}

void MidiCCHandler::clearMapping (const juce::String& parameterId)
{
    {
        const std::lock_guard<std::mutex> guard (editLock);
        const auto entry = assignments.find (parameterId);

        if (entry != assignments.end())
        {
            assignments.erase (entry);
            publishLocked();
        }
    }

    setNodeController (parameterId, -1);
}

void MidiCCHandler::clearAllMappings()
{
    {
        const std::lock_guard<std::mutex> guard (editLock);
        assignments.clear();
        publishLocked();
    }

    auto tree = getMappingsTree();

    for (auto child : tree)
        child.setProperty (ccNumberProperty, -1, nullptr);
}

void MidiCCHandler::emplaceMappingAndUpdateTreeState (const juce::String& parameterId,
                                                      std::pair<int, juce::RangedAudioParameter*> assignment)
{
    assign (parameterId, assignment);
    writeMappingsFile();
}

void MidiCCHandler::assign (const juce::String& parameterId, std::pair<int, juce::RangedAudioParameter*> assignment)
{
    {
        const std::lock_guard<std::mutex> guard (editLock);
        assignments[parameterId] = assignment;
        publishLocked();
    }

    setNodeController (parameterId, assignment.first);
}

int MidiCCHandler::getAssignedController (const juce::String& parameterId) const
{
    const std::lock_guard<std::mutex> guard (editLock);
    const auto entry = assignments.find (parameterId);
    return entry != assignments.end() ? entry->second.first : -1;
}

juce::ValueTree MidiCCHandler::getMappingsTree() const
{
    return parameters.state.getChildWithName (mappingsType);
}

juce::ValueTree MidiCCHandler::getMappingNode (const juce::String& parameterId) const
{
    const auto tree = getMappingsTree();

    if (! tree.isValid())
        return {};

    return tree.getChildWithProperty (parameterIdProperty, parameterId);
}

void MidiCCHandler::createAndAddMappingNode (const juce::String& parameterId, int, juce::ValueTree& parent)
{
    juce::ValueTree node (mappingType);
    node.setProperty (parameterIdProperty, parameterId, nullptr);
    node.setProperty (ccNumberProperty, -1, nullptr);
    parent.appendChild (node, nullptr);
}

void MidiCCHandler::setNodeController (const juce::String& parameterId, int controller)
{
    // The control showing this parameter repaints its number.
    auto node = getMappingNode (parameterId);

    // A parameter outside the default map (the delay's LFO, its free times)
    // gets its node when it is first assigned, so that the assignment is
    // shown and stored like every other.
    if (! node.isValid() && controller != -1)
    {
        auto tree = getMappingsTree();

        if (! tree.isValid())
            return;

        createAndAddMappingNode (parameterId, -1, tree);
        node = getMappingNode (parameterId);
    }

    if (node.isValid())
        node.setProperty (ccNumberProperty, controller, nullptr);
}

void MidiCCHandler::writeMappingsFile() const
{
    const auto tree = getMappingsTree();

    if (! tree.isValid())
        return;

    if (const auto xml = tree.createXml())
        AtomicFileWriter::write (juce::File (Paths::getPathToMidiCCXML()), [&xml] (juce::OutputStream& out)
        {
            xml->writeTo (out);
            return true;
        });
}

//==============================================================================
void MidiCCHandler::timerCallback()
{
    // Nothing to learn yet: the usual case, every millisecond.
    if (collectedCount.load() == 0)
        return;

    learnBuffer.clear();
    LearnMessage message;

    while (learnCollector.getNumReady() > 0 && learnCollector.pop (message))
        learnBuffer.push_back (message);

    bool learnt = false;

    for (const auto& collected : learnBuffer)
    {
        // Controllers moved before any control was chosen are dropped.
        auto* target = learnTargetParameter.load();

        if (target == nullptr)
            continue;

        const int controller = collected.controller;
        const auto targetId = target->paramID;

        // The target gives up the controller it had.
        juce::String previousId;

        {
            const std::lock_guard<std::mutex> guard (editLock);

            for (auto entry = assignments.begin(); entry != assignments.end(); ++entry)
            {
                if (entry->second.second == target)
                {
                    previousId = entry->first;
                    assignments.erase (entry);
                    publishLocked();
                    break;
                }
            }
        }

        if (previousId.isNotEmpty())
            setNodeController (previousId, -1);

        const int editMode = editModeValue != nullptr ? static_cast<int> (editModeValue->load()) : 1;

        if (editMode != groupEditMode || ! targetId.contains (modulePrefix))
        {
            assign (targetId, { controller, target });
        }
        else
        {
            // Group editing: the same control of every module follows the controller.
            const auto suffix = targetId.substring (modulePrefixLength);

            for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
            {
                const auto id = modulePrefix + juce::String (moduleNumber) + suffix;
                assign (id, { controller, parameters.getParameter (id) });
            }
        }

        learnt = true;
    }

    learnBuffer.clear();

    // One write for everything learnt in this step.
    if (learnt)
        writeMappingsFile();
}

void MidiCCHandler::collectForLearning (int channel, int controller, int value) noexcept
{
    if (controller == sustainController || controller == allNotesOffController)
        return;

    LearnMessage message;
    message.channel = static_cast<std::uint8_t> (channel);
    message.controller = static_cast<std::uint8_t> (controller & 0x7f);
    message.value = static_cast<std::uint8_t> (value & 0x7f);

    if (learnCollector.push (message))
        collectedCount.fetch_add (1);
}

void MidiCCHandler::dropCollectedMessages() noexcept
{
    LearnMessage message;

    while (learnCollector.getNumReady() > 0 && learnCollector.pop (message)) {}
}

//==============================================================================
MidiCCHandler::Mapping MidiCCHandler::describe (const juce::String& parameterId,
                                                juce::RangedAudioParameter* parameter) const
{
    Mapping mapping;

    if (! parameterId.startsWith (modulePrefix))
    {
        mapping.parameter = parameter;
        mapping.cubic = parameterId == ParameterSuffix::Global::GlobalPortamento;
        return mapping;
    }

    const int moduleNumber = parameterId[modulePrefixLength - 1] - '0';

    // "voice" without a module number 1-8 names no parameter the table can drive.
    if (moduleNumber < 1 || moduleNumber > numModules)
        return mapping;

    const auto suffix = parameterId.substring (modulePrefixLength);
    mapping.parameter = parameter;
    mapping.moduleNumber = moduleNumber;
    mapping.moduleOneParameter = parameters.getParameter (modulePrefix + "1" + suffix);
    mapping.cubic = isEnvelopeTime (suffix);
    return mapping;
}

void MidiCCHandler::publishLocked()
{
    // Entries without a parameter, or with a number no controller has, can
    // never act; they stay in the editable table only.
    std::vector<std::pair<std::size_t, Mapping>> active;
    active.reserve (assignments.size());

    for (const auto& [id, assignment] : assignments)
    {
        if (assignment.second == nullptr || assignment.first < 0 || assignment.first >= numControllers)
            continue;

        const auto mapping = describe (id, assignment.second);

        if (mapping.parameter != nullptr)
            active.emplace_back (static_cast<std::size_t> (assignment.first), mapping);
    }

    auto next = std::make_unique<Table>();
    std::array<std::size_t, numControllers> counts {};

    for (const auto& entry : active)
        ++counts[entry.first];

    for (std::size_t c = 0; c < counts.size(); ++c)
        next->firstOf[c + 1] = next->firstOf[c] + counts[c];

    // Within one controller the entries keep parameter ID order.
    next->mappings.resize (active.size());
    auto fill = next->firstOf;

    for (const auto& entry : active)
        next->mappings[fill[entry.first]++] = entry.second;

    tables.push_back (std::move (next));
    published.store (tables.back().get());

    // Free every older table the audio thread is not reading now; one it is
    // reading stays until a later edit.
    const Table* reading = tableInUse.load();
    const Table* current = tables.back().get();

    tables.erase (std::remove_if (tables.begin(), tables.end(),
                                  [current, reading] (const std::unique_ptr<const Table>& t)
                                  { return t.get() != current && t.get() != reading; }),
                  tables.end());
}
