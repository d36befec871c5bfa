/*
 * Checks the named resources a skin is built from: their type tags, the bytes of a colour, the
 * font a font resource holds, and the registration of embedded font files. A font file resource
 * only stores names until attach() registers its face in the context of the given canvas, so most
 * of the font tests compare a canvas before and after that call. Success is judged both by looking
 * the face up and by whether text drawn with it leaves ink.
 */
#include "skin/KColourResource.h"
#include "skin/KEditorResource.h"
#include "skin/KFontResource.h"
#include "skin/KFontTypeResource.h"
#include "skin/KImageResource.h"

#include "editor/DrawingTestSupport.h"
#include "framework/PtrList.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kovra;
using DrawingTest::HeadlessCanvas;
using DrawingTest::Rgba;

namespace
{

const Rgba kWhite{255, 255, 255, 255};

// The fixture's constructor calls this for every test, but the function-local static runs the
// registration only once per process.
void registerFixtures()
{
    static const bool registered = []
    {
        // Present under its name but not a usable font, so loading gets past the file lookup and
        // fails on the data.
        DrawingTest::registerResource("Garbage.ttf", std::vector<uint8_t>(5000, 0x11));
        return true;
    }();
    (void)registered;
}

TEST(KEditorResource, EachKindHasItsOwnTag)
{
    const uint8_t colour[4] = {1, 2, 3, 4};
    PtrMgr<KEditorResource> resources;
    resources.add(new KColourResource("a", 1, 2, 3));
    resources.add(new KFontResource("b", 10.0, colour, "Face"));
    resources.add(new KFontTypeResource("c", "c.ttf"));
    resources.add(new KImageResource("d", "d.png", 1, 1, 1));
    resources.add(new KEditorResource("e"));
    // In the order the resources were added, so a match is expected only where i equals j. A
    // derived resource therefore does not answer to the base class's tag.
    const char* tags[] = {KColourResource::kTypeName, KFontResource::kTypeName,
                          KFontTypeResource::kTypeName, KImageResource::kTypeName,
                          KEditorResource::kTypeName};
    for (int i = 0; i < resources.count(); ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(resources.get(i)->isType(tags[j]), i == j) << i << " " << j;

    // The base class loads and releases nothing.
    HeadlessCanvas h(10, 10);
    resources.get(4)->attach(h.canvas());
    resources.get(4)->detach(h.canvas());
}

TEST(KColourResource, HoldsItsFourBytes)
{
    // Without a fourth value the colour is opaque: alpha becomes 255.
    const KColourResource opaque("gin", 190, 20, 20);
    const KColourResource seeThrough("grgn", 40, 55, 70, 140);
    EXPECT_EQ(std::vector<uint8_t>(opaque.getColour(), opaque.getColour() + 4),
              (std::vector<uint8_t>{190, 20, 20, 255}));
    EXPECT_EQ(std::vector<uint8_t>(seeThrough.getColour(), seeThrough.getColour() + 4),
              (std::vector<uint8_t>{40, 55, 70, 140}));
    EXPECT_STREQ(opaque.getName(), "gin");
}

TEST(KFontResource, OwnsAFontWithACopyOfTheColour)
{
    KColourResource colour("valcol", 220, 240, 255);
    const KFontResource font("valfont", 12.4, colour.getColour(), "ZUruz");
    ASSERT_NE(font.getFont(), nullptr);
    EXPECT_DOUBLE_EQ(font.getFont()->getSize(), 12.4);
    EXPECT_STREQ(font.getFont()->getFace(), "ZUruz");
    // Different addresses with equal bytes: the font does not depend on the colour resource
    // staying alive.
    EXPECT_NE(font.getFont()->getColour(), colour.getColour());
    EXPECT_EQ(font.getFont()->getColour()[1], 240);
    EXPECT_EQ(font.getFont()->getColour()[3], 255);

    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The test never deletes this font; releasing it is left to the resource.
    const KFontResource given("f", new KFont(bytes, 9.0, "X"));
    EXPECT_DOUBLE_EQ(given.getFont()->getSize(), 9.0);
}

class KFontTypeResourceTest : public ::testing::Test
{
protected:
    KFontTypeResourceTest() : h(200, 40)
    {
        registerFixtures();
        h.clear(kWhite);
    }

    // Whether text in `face` leaves ink on the canvas.
    bool drawsText(HeadlessCanvas& canvas, const char* face)
    {
        const uint8_t black[4] = {0, 0, 0, 255};
        const KFont font(black, 20.0, face);
        // Wipes what an earlier call drew, so any ink found comes from this text alone.
        canvas.clear(kWhite);
        canvas.canvas().drawText("Hello", 0, 0, 200, 40, &font, 0);
        int box[4];
        return canvas.inkBox(kWhite, box);
    }

    HeadlessCanvas h;
};

TEST_F(KFontTypeResourceTest, AttachRegistersTheEmbeddedFaceUnderItsName)
{
    KFontTypeResource face("Mono", DrawingTest::kFixtureFont);
    EXPECT_STREQ(face.getName(), "Mono");
    // Text in an unknown face draws nothing rather than falling back to another font. Without this
    // check, ink after attach() would prove little.
    EXPECT_FALSE(drawsText(h, "Mono"));
    face.attach(h.canvas());
    EXPECT_GE(h.context().findFont("Mono"), 0);
    EXPECT_TRUE(drawsText(h, "Mono"));
    // The file is found ignoring case, like every embedded file.
    KFontTypeResource lower("Lower", "dejavusansmono.ttf");
    lower.attach(h.canvas());
    EXPECT_GE(h.context().findFont("Lower"), 0);
    face.detach(h.canvas());
}

TEST_F(KFontTypeResourceTest, ReopeningRegistersTheFaceInTheNewContext)
{
    KFontTypeResource face("Mono", DrawingTest::kFixtureFont);
    face.attach(h.canvas());
    face.detach(h.canvas());

    // Faces belong to a context, so the new canvas does not know "Mono" although the first one had
    // it. The same resource object must be able to register again after a detach().
    HeadlessCanvas reopened(200, 40);
    EXPECT_FALSE(drawsText(reopened, "Mono"));
    face.attach(reopened.canvas());
    EXPECT_TRUE(drawsText(reopened, "Mono"));
}

TEST_F(KFontTypeResourceTest, MissingOrRejectedDataRegistersNothing)
{
    // In turn: a file that does not exist, one that is found but is no font, no file name at all,
    // and a good file with an empty face name.
    const struct
    {
        const char* face;
        const char* file;
    } cases[] = {
        {"Missing", "NoSuchFont.ttf"},
        {"Garbage", "Garbage.ttf"},
        {"NoFile", ""},
        {"", DrawingTest::kFixtureFont},
    };
    for (const auto& c : cases)
    {
        KFontTypeResource face(c.face, c.file);
        face.attach(h.canvas());
        EXPECT_EQ(h.context().findFont(c.face), -1) << c.face;
        EXPECT_FALSE(drawsText(h, c.face)) << c.face;
    }

    // A canvas without a drawing context: both calls have to return without touching it. There is
    // nothing to assert, so getting through them is the check.
    KCanvas noContext(nullptr, 200, 40);
    KFontTypeResource face("Mono", DrawingTest::kFixtureFont);
    face.attach(noContext);
    face.detach(noContext);
}

TEST(KFontTypeResource, NamesLongerThanSixtyThreeCharactersAreCut)
{
    const std::string face(70, 'a');
    const std::string file(90, 'b');
    const KFontTypeResource resource(face.c_str(), file.c_str());
    // Face and file names are each cut to 63 characters, but the resource's own name, taken from
    // the same face, keeps only 35: 70 letters give 63 here and 35 from getName().
    EXPECT_EQ(std::string(resource.getFaceName()), face.substr(0, 63));
    EXPECT_EQ(std::string(resource.getFileName()), file.substr(0, 63));
    EXPECT_EQ(std::string(resource.getName()), face.substr(0, 35));

    // Null names are stored as empty strings, so the getters still return something readable.
    const KFontTypeResource none(nullptr, nullptr);
    EXPECT_STREQ(none.getFaceName(), "");
    EXPECT_STREQ(none.getFileName(), "");
}

} // namespace
