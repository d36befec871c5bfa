// Every format's view of the control table, row by row: the LV2 ports as
// lilv reads them from the Turtle, the LV2 instance's control inputs, CLAP's
// parameters and state, the editor host's mapping of the editor's controls,
// and the names `zindra --set` takes. The same walk runs over a copy of the
// table with rows added and turned on, which must show up everywhere with
// no edit to any format.

#include "clap/ClapHost.h"
#include "clap/ZindraClapPlugin.h"
#include "core/ZindraCore.h"
#include "lv2/ZindraLv2Plugin.h"
#include "lv2/ZindraLv2Ports.h"
#include "tools/lv2ttl/Lv2Turtle.h"
#include "tools/zindra/ClapPluginHost.h"
#include "tools/zindra/Settings.h"
#include "tools/zindra/VstPluginHost.h"

#include <lilv/lilv.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ZindraTest
{
namespace
{

using namespace Kovra;

// ---- The tables -------------------------------------------------------------------

// The last row of the shipped table that no format carries yet, or -1.
constexpr int kIdleRow = []
{
    for (int i = ZindraControl::kNumControls - 1; i >= 0; --i)
        if (kZindraParams[i].mFormats == ZindraFormat::kNone) return i;
    return -1;
}();

// The shipped table with its last idle row turned on for LV2 and CLAP and a
// new row after the last one, as the helper of a new control would write
// them.
struct TestTable
{
    std::vector<ZindraParamInfo> rows;
    TestTable()
    {
        rows.assign(std::begin(kZindraParams), std::end(kZindraParams));
        if (kIdleRow >= 0)
            rows[size_t(kIdleRow)].mFormats = ZindraFormat::kLv2 | ZindraFormat::kClap;
        rows.push_back({"Shine", "Shine", "dB", ZindraParamKind::kLinear, -12, 12, 24, 0, 0,
                        ZindraGroup::kVoice, ZindraFormat::kLv2 | ZindraFormat::kClap});
    }
    ZindraControlTable table() const { return rows; }
    static constexpr int kShine = ZindraControl::kNumControls;
};

// A value inside the row's range: a switch or choice at the other end from
// its default, anything else in the middle (where the frequency limits stay
// in order).
double someValue(const ZindraParamInfo& row)
{
    if (row.mKind == ZindraParamKind::kSwitch || row.mKind == ZindraParamKind::kChoice)
        return row.mDefault == row.mMax ? row.mMin : row.mMax;
    return (row.mMin + row.mMax) / 2;
}

std::string text(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

// ---- LV2 ----------------------------------------------------------------------------

// A lilv world holding one bundle folder.
class Lv2Bundle
{
public:
    explicit Lv2Bundle(const std::string& folder) : mWorld(lilv_world_new())
    {
        LilvNode* bundle = lilv_new_file_uri(mWorld, nullptr, (folder + "/").c_str());
        lilv_world_load_bundle(mWorld, bundle);
        lilv_node_free(bundle);
    }
    ~Lv2Bundle() { lilv_world_free(mWorld); }
    Lv2Bundle(const Lv2Bundle&) = delete;
    Lv2Bundle& operator=(const Lv2Bundle&) = delete;

    const LilvPlugin* plugin(const char* uri) const
    {
        LilvNode* node = lilv_new_uri(mWorld, uri);
        const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), node);
        lilv_node_free(node);
        return p;
    }
    LilvWorld* world() const { return mWorld; }

private:
    LilvWorld* mWorld;
};

// The Turtle of `table` written into a fresh folder.
std::string writeBundle(ZindraControlTable table, const std::string& name)
{
    const std::string folder = std::string(ZINDRA_BINARY_DIR) + "/tests/formats/" + name;
    std::filesystem::create_directories(folder);
    const ZindraPrograms none;
    std::ofstream(folder + "/manifest.ttl") << Lv2::manifestTurtle(none);
    std::ofstream(folder + "/Zindra.ttl") << Lv2::pluginTurtle(table);
    return folder;
}

void expectLv2Ports(const Lv2Bundle& bundle, ZindraControlTable table)
{
    LilvNode* groupPredicate = lilv_new_uri(bundle.world(), LV2_PORT_GROUPS__group);
    for (const auto& [uri, channels] : {std::pair{Lv2::kStereoUri, 2}, std::pair{Lv2::kMonoUri, 1}})
    {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = bundle.plugin(uri);
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(lilv_plugin_get_num_ports(plugin), Lv2::portCount(channels, table));
        for (size_t i = 0; i < table.size(); ++i)
        {
            const ZindraParamInfo& row = table[i];
            SCOPED_TRACE(row.mId);
            LilvNode* symbol = lilv_new_string(bundle.world(), row.mId);
            const LilvPort* bySymbol = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            const uint32_t port = Lv2::portOfControl(int(i), channels, table);
            if (!row.carriedBy(ZindraFormat::kLv2))
            {
                EXPECT_EQ(port, Lv2::kNoPort);
                EXPECT_EQ(bySymbol, nullptr);
                continue;
            }
            ASSERT_NE(bySymbol, nullptr);
            EXPECT_EQ(lilv_port_get_index(plugin, bySymbol), port);
            EXPECT_EQ(Lv2::controlOfPort(port, channels, table), int(i));
            LilvNode* name = lilv_port_get_name(plugin, bySymbol);
            EXPECT_STREQ(lilv_node_as_string(name), row.mDisplayName);
            lilv_node_free(name);
            LilvNode *def, *min, *max;
            lilv_port_get_range(plugin, bySymbol, &def, &min, &max);
            EXPECT_FLOAT_EQ(lilv_node_as_float(def), float(row.mDefault));
            EXPECT_FLOAT_EQ(lilv_node_as_float(min), float(row.mMin));
            EXPECT_FLOAT_EQ(lilv_node_as_float(max), float(row.mMax));
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            LilvNodes* groups = lilv_port_get_value(plugin, bySymbol, groupPredicate);
            ASSERT_EQ(lilv_nodes_size(groups), 1u);
            EXPECT_EQ(std::string(lilv_node_as_uri(lilv_nodes_get_first(groups))),
                      std::string(Lv2::kGroupPrefix) + groupInfo(row.mGroup).mSymbol);
            lilv_nodes_free(groups);
        }
    }
    lilv_node_free(groupPredicate);
}

struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &UridMap::id};
    LV2_Feature feature{LV2_URID__map, &map};
    static LV2_URID id(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return LV2_URID(i + 1);
        self->uris.emplace_back(uri);
        return LV2_URID(self->uris.size());
    }
};

// A value written to each control's port reaches the engine's values; a
// control without a port stays at its default.
void expectLv2Instance(ZindraControlTable table)
{
    UridMap map;
    const LV2_Feature* features[] = {&map.feature, nullptr};
    const ZindraParameterSet rules(table);
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        std::unique_ptr<Lv2::ZindraLv2Plugin> plugin(
            Lv2::ZindraLv2Plugin::create(48000, features, channels, table));
        ASSERT_NE(plugin, nullptr);
        std::vector<float> written(table.size());
        for (size_t i = 0; i < table.size(); ++i)
        {
            written[i] = float(someValue(table[i]));
            const uint32_t port = Lv2::portOfControl(int(i), channels, table);
            if (port != Lv2::kNoPort) plugin->connect(port, &written[i]);
        }
        plugin->activate();
        plugin->run(16);
        const ZindraValues defaults = rules.defaults();
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(plugin->engineValues()[i], table[i].carriedBy(ZindraFormat::kLv2)
                                                     ? rules.valueOfDisplay(int(i), written[i])
                                                     : defaults[i])
                << table[i].mId;
    }
}

// ---- CLAP -----------------------------------------------------------------------------

// One CLAP plug-in record, either the shipped module's or one made here from
// a copy of the table.
struct ClapView
{
    const Plugin* plugin;
    const PluginParams* params;
    const PluginState* state;

    static ClapView of(const Plugin* p)
    {
        return {p, static_cast<const PluginParams*>(p->get_extension(p, kExtParams)),
                static_cast<const PluginState*>(p->get_extension(p, kExtState))};
    }
    double value(Id id) const
    {
        double v = -12345;
        EXPECT_TRUE(params->get_value(plugin, id, &v)) << id;
        return v;
    }
};

// A plug-in of this process over `table`.
struct ClapOfTable
{
    ClapTestHost host;
    Clap::ZindraClapPlugin* instance;
    explicit ClapOfTable(ZindraControlTable table)
        : instance(Clap::ZindraClapPlugin::create(host.host(), Clap::kStereoId, table))
    {
        if (instance != nullptr) instance->plugin()->init(instance->plugin());
    }
    ~ClapOfTable()
    {
        if (instance != nullptr) instance->plugin()->destroy(instance->plugin());
    }
    ClapView view() const { return ClapView::of(instance->plugin()); }
};

std::vector<unsigned char> save(const ClapView& clap)
{
    std::vector<unsigned char> bytes;
    OutputStream out{&bytes, [](const OutputStream* s, const void* data, uint64_t size)
                     {
                         auto* b = static_cast<std::vector<unsigned char>*>(s->ctx);
                         const auto* p = static_cast<const unsigned char*>(data);
                         b->insert(b->end(), p, p + size);
                         return int64_t(size);
                     }};
    EXPECT_TRUE(clap.state->save(clap.plugin, &out));
    return bytes;
}

bool load(const ClapView& clap, const std::vector<unsigned char>& bytes)
{
    struct Reader
    {
        const std::vector<unsigned char>* bytes;
        size_t at;
    } reader{&bytes, 0};
    InputStream in{&reader, [](const InputStream* s, void* data, uint64_t size)
                   {
                       auto* r = static_cast<Reader*>(s->ctx);
                       const size_t n = std::min(size_t(size), r->bytes->size() - r->at);
                       std::memcpy(data, r->bytes->data() + r->at, n);
                       r->at += n;
                       return int64_t(n);
                   }};
    return clap.state->load(clap.plugin, &in);
}

// The parameters list exactly the rows CLAP carries, in id order, as the
// rows describe them; a value the host writes is kept, saved and loaded.
void expectClapParams(const ClapView& clap, const ClapView& other, ZindraControlTable table)
{
    const ZindraParameterSet rules(table);
    const ZindraValues defaults = rules.defaults();
    ASSERT_EQ(clap.params->count(clap.plugin), uint32_t(countCarried(table, ZindraFormat::kClap)));
    uint32_t listed = 0;
    EventBuffer events;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const ZindraParamInfo& row = table[i];
        SCOPED_TRACE(row.mId);
        double v = 0;
        if (!row.carriedBy(ZindraFormat::kClap))
        {
            EXPECT_FALSE(clap.params->get_value(clap.plugin, Id(i), &v));
            continue;
        }
        ParamInfo info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, listed++, &info));
        EXPECT_EQ(info.id, Id(i));
        EXPECT_STREQ(info.name, row.mDisplayName);
        EXPECT_STREQ(info.module, groupInfo(row.mGroup).mName);
        EXPECT_EQ(info.min_value, row.mMin);
        EXPECT_EQ(info.max_value, row.mMax);
        EXPECT_EQ(info.default_value, defaults[i]);
        EXPECT_EQ(clap.value(Id(i)), defaults[i]);
        events.param(0, Id(i), someValue(row));
    }
    EventSink sink;
    clap.params->flush(clap.plugin, events.list(), sink.list());
    const std::vector<unsigned char> state = save(clap);
    ASSERT_TRUE(load(other, state));
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].carriedBy(ZindraFormat::kClap))
        {
            const double expected = rules.valueOfDisplay(int(i), someValue(table[i]));
            EXPECT_EQ(clap.value(Id(i)), expected) << table[i].mId;
            EXPECT_EQ(other.value(Id(i)), expected) << table[i].mId;
        }
}

// ---- The walks ------------------------------------------------------------------------------

TEST(ControlTable, EveryFormatShowsTheRowsItCarries)
{
    SCOPED_TRACE("the shipped table");
    expectLv2Ports(Lv2Bundle(ZINDRA_LV2_BUNDLE), kZindraParams);
    expectLv2Instance(kZindraParams);

    ClapTestHost host;
    ClapInstance shipped(host, kClapStereo), other(host, kClapMono);
    ASSERT_TRUE(shipped && other);
    expectClapParams(ClapView::of(shipped.plugin()), ClapView::of(other.plugin()), kZindraParams);

    // The editor host shows the VST module's parameters over the LV2 ports
    // and CLAP parameters of the same number: each of them must be the same
    // row in every format.
    ZindraTool::VstPluginHost vst;
    std::string error;
    ASSERT_TRUE(vst.load(ZINDRA_MODULE_PATH, 44100, 512, error)) << error;
    ASSERT_EQ(vst.numParams(), countCarried(kZindraParams, ZindraFormat::kVst));
    for (int i = 0; i < int(std::size(kZindraParams)); ++i)
    {
        const ZindraParamInfo& row = kZindraParams[i];
        SCOPED_TRACE(row.mId);
        if (!row.carriedBy(ZindraFormat::kVst)) continue;
        EXPECT_EQ(vst.parameterId(i), row.mId);
        EXPECT_EQ(Lv2::portOfControl(i, 2), uint32_t(i));
        EXPECT_TRUE(row.carriedBy(ZindraFormat::kClap));
    }

    // `zindra --set` takes the identifier of every row the hosted format
    // carries, in any case, and refuses the others.
    ZindraTool::ClapPluginHost clapHost;
    ASSERT_TRUE(clapHost.load(ZINDRA_CLAP_MODULE, 44100, 512, error)) << error;
    const std::pair<ZindraTool::PluginHost*, uint8_t> hosts[] = {{&vst, ZindraFormat::kVst},
                                                                 {&clapHost, ZindraFormat::kClap}};
    for (const auto& [zindraHost, format] : hosts)
        for (const ZindraParamInfo& row : kZindraParams)
        {
            SCOPED_TRACE(std::string(zindraHost->formatName()) + " " + row.mId);
            std::string upper = row.mId;
            for (char& c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            const double value = someValue(row);
            const std::string written = row.mKind == ZindraParamKind::kChoice
                                            ? row.mChoices[int(value - row.mMin)]
                                            : text(value);
            EXPECT_EQ(ZindraTool::applySetting(*zindraHost, upper, written, error),
                      row.carriedBy(format))
                << error;
            EXPECT_EQ(findControl(kZindraParams, upper.c_str(), format) != nullptr,
                      row.carriedBy(format));
        }
}

TEST(ControlTable, RowsAddedToACopyShowUpInEveryFormat)
{
    const TestTable copy;
    SCOPED_TRACE("a copy with an idle row on and Shine added");
    const std::string folder = writeBundle(copy.table(), "added-rows.lv2");
    const Lv2Bundle bundle(folder);
    expectLv2Ports(bundle, copy.table());
    // The new ports go after the audio ports, in table order: the idle row
    // before the carried rows after it, Shine after every released port.
    uint32_t carriedAfter = 0;
    for (int i = kIdleRow + 1; kIdleRow >= 0 && i < ZindraControl::kNumControls; ++i)
        carriedAfter += kZindraParams[i].carriedBy(ZindraFormat::kLv2) ? 1 : 0;
    for (int channels : {1, 2})
    {
        const uint32_t released = Lv2::portCount(channels);
        if (kIdleRow >= 0)
        {
            EXPECT_EQ(Lv2::portOfControl(kIdleRow, channels, copy.table()),
                      released - carriedAfter);
        }
        EXPECT_EQ(Lv2::portOfControl(TestTable::kShine, channels, copy.table()),
                  released + (kIdleRow >= 0 ? 1 : 0));
    }
    // The voice group is listed, with the voice controls' ports and Shine's
    // in it.
    std::ifstream turtle(folder + "/Zindra.ttl");
    const std::string text((std::istreambuf_iterator<char>(turtle)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::string("<") + Lv2::kGroupPrefix + "voice>\n    a pg:Group"),
              std::string::npos);
    expectLv2Instance(copy.table());

    ClapOfTable clap(copy.table()), other(copy.table());
    ASSERT_NE(clap.instance, nullptr);
    ASSERT_NE(other.instance, nullptr);
    expectClapParams(clap.view(), other.view(), copy.table());

    // A state from before the rows were carried loads with them at their
    // defaults.
    ClapTestHost host;
    ClapInstance shipped(host, kClapStereo);
    ASSERT_TRUE(shipped);
    ASSERT_TRUE(load(clap.view(), save(ClapView::of(shipped.plugin()))));
    if (kIdleRow >= 0)
    {
        EXPECT_EQ(clap.view().value(kIdleRow), kZindraParams[kIdleRow].mDefault);
    }
    EXPECT_EQ(clap.view().value(TestTable::kShine), 0.0);

    // The rows' names for a format that looks them up by identifier.
    EXPECT_EQ(findControl(copy.table(), "shine", ZindraFormat::kClap), &copy.rows.back());
    EXPECT_EQ(findControl(copy.table(), "shine", ZindraFormat::kVst), nullptr);
}

} // namespace
} // namespace ZindraTest
