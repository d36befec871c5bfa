// What lilv (the library behind Ardour, jalv, Carla and lv2file) reads from
// the generated Turtle matches the parameter table row by row: symbols,
// names, ranges and defaults in display units, units, port properties,
// groups; the Detection enumeration; the latency, enabled, MIDI and audio
// ports; the UI and the factory presets.

#include "Lv2Host.h"
#include "core/ZindraCore.h"
#include "lv2/ZindraLv2Ports.h"

#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace ZindraTest
{
namespace
{

using namespace Kovra;

// Lilv's queries take nodes rather than URI strings, so each URI the test asks about is turned
// into a node once and shared by both plug-ins' checks. Nodes from lilv_new_uri belong to the
// caller, and the struct holds them until the test ends.
struct Nodes
{
    // Must stay the first member: the initialisers below run in declaration order and pass w on.
    // It is borrowed, so the destructor leaves it alone.
    LilvWorld* w = Lv2World::instance().world();
    LilvNode* unit = lilv_new_uri(w, LV2_UNITS__unit);
    LilvNode* group = lilv_new_uri(w, LV2_PORT_GROUPS__group);
    LilvNode* toggled = lilv_new_uri(w, LV2_CORE__toggled);
    LilvNode* integer = lilv_new_uri(w, LV2_CORE__integer);
    LilvNode* enumeration = lilv_new_uri(w, LV2_CORE__enumeration);
    LilvNode* logarithmic = lilv_new_uri(w, LV2_PORT_PROPS__logarithmic);
    LilvNode* designation = lilv_new_uri(w, LV2_CORE__designation);
    LilvNode* enabled = lilv_new_uri(w, LV2_CORE_PREFIX "enabled");
    LilvNode* latency = lilv_new_uri(w, LV2_CORE__latency);
    LilvNode* reportsLatency = lilv_new_uri(w, LV2_CORE__reportsLatency);
    LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(w, LV2_CORE__OutputPort);
    LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
    LilvNode* atom = lilv_new_uri(w, LV2_ATOM__AtomPort);
    LilvNode* supports = lilv_new_uri(w, LV2_ATOM__supports);
    LilvNode* midiEvent = lilv_new_uri(w, LV2_MIDI__MidiEvent);
    LilvNode* preset = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
    LilvNode* x11 = lilv_new_uri(w, LV2_UI__X11UI);
    LilvNode* project = lilv_new_uri(w, LV2_CORE__project);
    LilvNode* license = lilv_new_uri(w, "http://usefulinc.com/ns/doap#license");
    ~Nodes()
    {
        // A node added above needs an entry here as well, or it is never freed.
        for (LilvNode* n :
             {unit,     group,     toggled,        integer, enumeration, logarithmic, designation,
              enabled,  latency,   reportsLatency, input,   output,      audio,       atom,
              supports, midiEvent, preset,         label,   x11,         project,     license})
            lilv_node_free(n);
    }
};

// Maps the table's unit text to an LV2 units URI by exact, case-sensitive match, e.g. "ms" to
// LV2_UNITS__ms. Any other text gives an empty string, which the test compares equal to a port
// that states no unit. A unit new to the table needs a line here once its ports declare it.
std::string unitUri(const char* unit)
{
    if (std::strcmp(unit, "Hz") == 0) return LV2_UNITS__hz;
    if (std::strcmp(unit, "cents") == 0) return LV2_UNITS__cent;
    if (std::strcmp(unit, "dB") == 0) return LV2_UNITS__db;
    if (std::strcmp(unit, "ms") == 0) return LV2_UNITS__ms;
    if (std::strcmp(unit, "%") == 0) return LV2_UNITS__pc;
    return "";
}

// Null and non-URI nodes give an empty string, so a missing value shows up as a failed comparison;
// building a std::string from a null pointer would be undefined.
std::string uriOf(const LilvNode* node)
{
    return node != nullptr && lilv_node_is_uri(node) ? lilv_node_as_uri(node) : "";
}

// Runs the same checks on both plug-ins; the channel count affects only the expected number of
// ports and of audio ports.
TEST(Lv2Metadata, PortsFollowTheParameterTable)
{
    Nodes n;
    for (const auto& [uri, channels] : {std::pair{Lv2::kStereoUri, 2}, std::pair{Lv2::kMonoUri, 1}})
    {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = Lv2World::instance().plugin(uri);
        ASSERT_NE(plugin, nullptr);
        // Asserted rather than expected because the lookups by index below rely on these ports
        // being there.
        ASSERT_EQ(lilv_plugin_get_num_ports(plugin), Lv2::portCount(channels));
        EXPECT_TRUE(lilv_plugin_has_latency(plugin));
        EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), uint32_t(Lv2::kLatencyPort));
        LilvNodes* projects = lilv_plugin_get_value(plugin, n.project);
        // No statement counts as 0 and two different values as 2, so exactly one project must be
        // named; the same goes for the license.
        EXPECT_EQ(lilv_nodes_size(projects), 1u);
        lilv_nodes_free(projects);
        LilvNodes* licenses = lilv_plugin_get_value(plugin, n.license);
        EXPECT_EQ(lilv_nodes_size(licenses), 1u);
        lilv_nodes_free(licenses);

        // The index serves as table row and port number at once: the parameters' ports come first,
        // in table order. A row moved in the table without the Turtle following fails at the
        // symbol check.
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
        {
            const ZindraParamInfo& info = kZindraParams[i];
            SCOPED_TRACE(info.mId);
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, uint32_t(i));
            ASSERT_NE(port, nullptr);
            EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), info.mId);
            // Unlike the symbol, which the port owns, the name is a new node the caller frees.
            LilvNode* name = lilv_port_get_name(plugin, port);
            // A row with an empty display name sets no expectation, and whatever name the port
            // carries is accepted.
            if (info.mDisplayName[0] != '\0')
            {
                EXPECT_STREQ(lilv_node_as_string(name), info.mDisplayName);
            }
            lilv_node_free(name);
            LilvNode *def, *min, *max;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            // Compared in single precision within 4 units in the last place, so a decimal written
            // in the Turtle may round slightly differently from the table's value.
            EXPECT_FLOAT_EQ(lilv_node_as_float(def), float(info.mDefault));
            EXPECT_FLOAT_EQ(lilv_node_as_float(min), float(info.mMin));
            EXPECT_FLOAT_EQ(lilv_node_as_float(max), float(info.mMax));
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            LilvNodes* units = lilv_port_get_value(plugin, port, n.unit);
            // None or several units collapse to an empty string. A "dB" row therefore fails unless
            // its port has one unit and that unit is LV2_UNITS__db.
            EXPECT_EQ(units != nullptr && lilv_nodes_size(units) == 1
                          ? uriOf(lilv_nodes_get_first(units))
                          : std::string(),
                      unitUri(info.mUnit));
            lilv_nodes_free(units);
            // Equality checks both directions: a switch without the property fails, and so does
            // any other kind of parameter that has it.
            EXPECT_EQ(lilv_port_has_property(plugin, port, n.toggled),
                      info.mKind == ZindraParamKind::kSwitch);
            EXPECT_EQ(lilv_port_has_property(plugin, port, n.logarithmic),
                      info.mKind == ZindraParamKind::kLogarithmic);
            LilvNodes* groups = lilv_port_get_value(plugin, port, n.group);
            EXPECT_EQ(lilv_nodes_size(groups), 1u);
            lilv_nodes_free(groups);
            EXPECT_TRUE(lilv_port_is_a(plugin, port, n.input));
        }
        // Whole-number steps are integers: Gate, Speed, Calib and the times.
        for (int i :
             {ZindraParam::kGate, ZindraParam::kSpeed, ZindraParam::kCorAtk, ZindraParam::kCalib})
            EXPECT_TRUE(lilv_port_has_property(
                plugin, lilv_plugin_get_port_by_index(plugin, uint32_t(i)), n.integer));
        // The counterexample: marking every port as integer would pass the loop above but fail
        // here.
        EXPECT_FALSE(lilv_port_has_property(
            plugin, lilv_plugin_get_port_by_index(plugin, ZindraParam::kVibSpeed), n.integer));

        const LilvPort* detection = lilv_plugin_get_port_by_index(plugin, Lv2::kDetectionPort);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, detection)), "Detection");
        EXPECT_TRUE(lilv_port_has_property(plugin, detection, n.integer));
        EXPECT_TRUE(lilv_port_has_property(plugin, detection, n.enumeration));
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, detection);
        // A set makes the order of the scale points irrelevant, while a missing, extra or wrongly
        // valued one still fails. The labels are copied into strings, so they outlive the points
        // freed before the comparison.
        std::set<std::pair<std::string, float>> seen;
        LILV_FOREACH(scale_points, it, points)
        {
            const LilvScalePoint* p = lilv_scale_points_get(points, it);
            seen.emplace(lilv_node_as_string(lilv_scale_point_get_label(p)),
                         lilv_node_as_float(lilv_scale_point_get_value(p)));
        }
        lilv_scale_points_free(points);
        EXPECT_EQ(seen, (std::set<std::pair<std::string, float>>{
                            {"Classic", 0.f}, {"Precise", 1.f}, {"Live", 2.f}}));
        LilvNode *def, *min, *max;
        lilv_port_get_range(plugin, detection, &def, &min, &max);
        EXPECT_EQ(lilv_node_as_float(def), 1.0f); // new instances: Precise
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        // Found by its designation, not its number, then checked to be the port the code knows as
        // kEnabledPort.
        const LilvPort* enabled = lilv_plugin_get_port_by_designation(plugin, n.input, n.enabled);
        ASSERT_NE(enabled, nullptr);
        EXPECT_EQ(lilv_port_get_index(plugin, enabled), uint32_t(Lv2::kEnabledPort));
        const LilvPort* latency = lilv_plugin_get_port_by_index(plugin, Lv2::kLatencyPort);
        EXPECT_TRUE(lilv_port_has_property(plugin, latency, n.reportsLatency));
        EXPECT_TRUE(lilv_port_is_a(plugin, latency, n.output));
        const LilvPort* midi = lilv_plugin_get_port_by_index(plugin, Lv2::kMidiPort);
        EXPECT_TRUE(lilv_port_is_a(plugin, midi, n.atom));
        // Being an atom port says nothing about the events it takes, so MIDI support is checked
        // separately.
        EXPECT_TRUE(lilv_port_supports_event(plugin, midi, n.midiEvent));
        // Counts the ports that belong to both classes, 2 for stereo and 1 for mono. The trailing
        // nullptr ends the variable argument list.
        EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, n.audio, n.input, nullptr),
                  uint32_t(channels));
        EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, n.audio, n.output, nullptr),
                  uint32_t(channels));

        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        // The UI belongs to the collection, so the collection is freed only after the last check
        // on it.
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        EXPECT_EQ(uriOf(lilv_ui_get_uri(ui)), Lv2::kUiUri);
        EXPECT_TRUE(lilv_ui_is_a(ui, n.x11));
        lilv_uis_free(uis);

        ZindraPrograms programs;
        ASSERT_TRUE(programs.load());
        // Names from the loaded factory programs on one side, preset labels from the Turtle on the
        // other; as sets, their order does not matter.
        std::set<std::string> expected, listed;
        for (const ZindraProgram& p : programs.factory())
            expected.insert(p.name);
        LilvNodes* presets = lilv_plugin_get_related(plugin, n.preset);
        LILV_FOREACH(nodes, it, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, it);
            // Reads the files the preset's description refers to; labels stated only there would
            // not be found by the next query otherwise.
            lilv_world_load_resource(n.w, preset);
            LilvNodes* labels = lilv_world_find_nodes(n.w, preset, n.label, nullptr);
            // A preset without a label adds nothing, so its program's name is then missing from
            // the comparison below.
            if (labels != nullptr && lilv_nodes_size(labels) > 0)
                listed.insert(lilv_node_as_string(lilv_nodes_get_first(labels)));
            lilv_nodes_free(labels);
        }
        lilv_nodes_free(presets);
        EXPECT_EQ(listed, expected);
    }
}

} // namespace
} // namespace ZindraTest
