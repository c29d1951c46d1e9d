#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/render/paint/shading.h"
#include "tests/pdf/render/interpreter_fixture.h"

using namespace pdf;

namespace {

struct ParameterCase {
    const char *what;
    double coords[6];
    bool extend[2];
    double x, y;
    std::optional<double> expected;
};

class AxialParameterTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(AxialParameterTest, PlacesThePointOnTheAxis) {
    const ParameterCase &c = GetParam();
    const std::optional<double> s = AxialParameter(c.coords, c.extend, c.x, c.y);
    ASSERT_EQ(s.has_value(), c.expected.has_value()) << c.what;
    if (s) {
        EXPECT_NEAR(*s, *c.expected, 1e-9) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AxialParameterTest, testing::Values(
    ParameterCase{"middle", {0, 0, 10, 0}, {false, false}, 5, 7, 0.5},
    ParameterCase{"slanted axis", {0, 0, 10, 10}, {false, false}, 10, 0, 0.5},
    ParameterCase{"before the start, not extended", {0, 0, 10, 0}, {false, true}, -1, 0, std::nullopt},
    ParameterCase{"before the start, extended", {0, 0, 10, 0}, {true, false}, -1, 0, 0.0},
    ParameterCase{"past the end, not extended", {0, 0, 10, 0}, {true, false}, 11, 0, std::nullopt},
    ParameterCase{"past the end, extended", {0, 0, 10, 0}, {false, true}, 30, 0, 1.0},
    ParameterCase{"axis of no length", {3, 3, 3, 3}, {true, true}, 3, 3, std::nullopt}));

class RadialParameterTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(RadialParameterTest, FindsTheLargestCircleThroughThePoint) {
    const ParameterCase &c = GetParam();
    const std::optional<double> s = RadialParameter(c.coords, c.extend, c.x, c.y);
    ASSERT_EQ(s.has_value(), c.expected.has_value()) << c.what;
    if (s) {
        EXPECT_NEAR(*s, *c.expected, 1e-9) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RadialParameterTest, testing::Values(
    ParameterCase{"concentric, halfway out", {0, 0, 0, 0, 0, 10}, {false, false}, 0, 5, 0.5},
    ParameterCase{"concentric ring, inside the inner circle", {0, 0, 5, 0, 0, 10}, {false, false}, 0, 2, std::nullopt},
    ParameterCase{"concentric ring, inner circle extended", {0, 0, 5, 0, 0, 10}, {true, false}, 0, 2, 0.0},
    ParameterCase{"outside, outer circle extended", {0, 0, 5, 0, 0, 10}, {false, true}, 0, 20, 1.0},
    ParameterCase{"equal radii: a cylinder along the centres", {0, 0, 2, 10, 0, 2}, {false, false}, 5, 1, 0.5 + std::sqrt(3.0) / 10},
    ParameterCase{"equal radii, beside the cylinder", {0, 0, 2, 10, 0, 2}, {true, true}, 5, 3, std::nullopt},
    ParameterCase{"same circle twice", {4, 4, 3, 4, 4, 3}, {true, true}, 4, 7, std::nullopt},
    // A circle inside the other, off centre: every point between them lies on exactly one circle.
    ParameterCase{"small circle inside a large one", {2, 0, 0, 0, 0, 10}, {false, false}, 6, 0, 0.5},
    ParameterCase{"touching from inside: one root", {5, 0, 0, 0, 0, 5}, {false, false}, -2.5, 0, 0.75},
    // The cone of two circles apart: points off the cone get nothing, the radius stays >= 0.
    ParameterCase{"circles apart, off the cone", {0, 0, 1, 10, 0, 1}, {false, false}, 5, 8, std::nullopt},
    ParameterCase{"growing circles, behind the apex", {0, 0, 1, 10, 0, 2}, {true, false}, -20, 0, std::nullopt}));

// A triangle mesh's vertices: an 8-bit flag, 8-bit x and y, one 8-bit component.
std::string vertices(std::initializer_list<std::array<int, 4>> list) {
    std::string data;
    for (const auto &v : list)
        for (int b : v)
            data += static_cast<char>(b);
    return data;
}

TPDFMeshLayout layout(int type, int components = 1) {
    TPDFMeshLayout l;
    l.type = type;
    l.bitsPerCoordinate = 8;
    l.bitsPerComponent = 8;
    l.bitsPerFlag = type == 5 ? 0 : 8;
    l.components = components;
    l.decode = {0, 255, 0, 255};
    for (int i = 0; i < components; ++i)
        l.decode.insert(l.decode.end(), {0, 255});
    return l;
}

std::vector<int> xs(const std::vector<std::array<TPDFMeshVertex, 3>> &triangles) {
    std::vector<int> out;
    for (const auto &t : triangles)
        for (const auto &v : t)
            out.push_back(static_cast<int>(std::lround(v.x)));
    return out;
}

TEST(TriangleMesh, FlagsReuseAnEdgeOfTheLastTriangle) {
    // Vertices a b c start a triangle; d with flag 1 joins edge b c, e with flag 2 edge a c of
    // the triangle before it (b c d); f with flag 0 and its two followers start afresh.
    const std::string data = vertices({{0, 1, 0, 10}, {7, 2, 0, 20}, {7, 3, 0, 30}, {1, 4, 0, 40}, {2, 5, 0, 50},
                                       {0, 6, 0, 60}, {1, 7, 0, 70}, {2, 8, 0, 80}});
    const auto triangles = DecodeTriangleMesh(data, layout(4), 100);
    EXPECT_EQ(xs(triangles), (std::vector<int>{1, 2, 3, 2, 3, 4, 2, 4, 5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(triangles[2][2].c[0], 50);
}

TEST(TriangleMesh, LatticeRowsMakeTwoTrianglesPerStep) {
    TPDFMeshLayout l = layout(5);
    l.verticesPerRow = 3;
    std::string data;
    for (int i = 0; i < 6; ++i)
        data += std::string{static_cast<char>(i), 0, 0};
    const auto triangles = DecodeTriangleMesh(data, l, 100);
    EXPECT_EQ(xs(triangles), (std::vector<int>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}));
}

// Damaged data: nothing is read past the end, and the count stays bounded.
TEST(TriangleMesh, DamagedDataEndsTheMesh) {
    struct Case {
        const char *what;
        std::string data;
        std::size_t max;
        std::size_t triangles;
    };
    const std::string whole = vertices({{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}});
    const Case cases[] = {
        {"empty", "", 100, 0},
        {"last vertex cut short", whole.substr(0, whole.size() - 1), 100, 0},
        {"a continuing flag first", vertices({{1, 1, 0, 0}}) + whole, 100, 0},
        {"unknown flag after a triangle", whole + vertices({{3, 9, 9, 9}}) + whole, 100, 1},
        {"bounded count", whole + std::string(4000, '\1'), 7, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeTriangleMesh(c.data, layout(4), c.max).size(), c.triangles) << c.what;
}

// A patch: an 8-bit flag, then points and colours as 8-bit values.
std::string patch(int flag, int points, int colors, int base) {
    std::string data(1, static_cast<char>(flag));
    for (int i = 0; i < 2 * points + colors; ++i)
        data += static_cast<char>(base + i);
    return data;
}

// Reading a large mesh counts as it goes: the work handed on grows with the pieces read, and a
// budget that runs out stops the reading there.
TEST(MeshReading, CountsItsWorkAndStopsWhenTheBudgetRunsOut) {
    struct Case {
        const char *what;
        TPDFMeshLayout layout;
        std::string data;
        std::int64_t pieces;
    };
    std::string separate, lattice, patches;
    for (int i = 0; i < 20000; ++i)
        separate += vertices({{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}});
    for (int i = 0; i < 20000; ++i)
        lattice += std::string{static_cast<char>(i % 100), static_cast<char>(i / 100 % 256), 0};
    for (int i = 0; i < 5000; ++i)
        patches += patch(0, 12, 4, 1);
    TPDFMeshLayout rows = layout(5);
    rows.verticesPerRow = 100;
    const Case cases[] = {
        {"free triangles", layout(4), separate, 20000},
        {"a lattice", rows, lattice, 20000},
        {"patches", layout(6), patches, 5000},
    };
    const auto read = [](const Case &c, const TPDFShadingWork &work) {
        if (c.layout.type <= 5)
            DecodeTriangleMesh(c.data, c.layout, TPDFShading::kMaxTriangles, work);
        else
            DecodePatchMesh(c.data, c.layout, TPDFShading::kMaxPatches, work);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t counted = 0;
        read(c, [&counted](std::int64_t work) { counted += work; });
        EXPECT_GE(counted, c.pieces);
        counted = 0;
        EXPECT_THROW(read(c, [&counted](std::int64_t work) {
                         if ((counted += work) > 1000)
                             throw std::runtime_error("out of work");
                     }),
                     std::runtime_error);
        EXPECT_LT(counted, 2000);
    }
}


TEST(PatchMesh, FlagsShareAnEdgeAndTwoColours) {
    const TPDFMeshLayout l = layout(6);
    struct Case {
        int flag;
        int edge[4];  // boundary points of the first patch (data order) that become p00..p03
        int colors[2];
    };
    // Boundary order p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10; colours c00 c03 c33 c30.
    for (const Case &c : {Case{1, {3, 4, 5, 6}, {1, 2}}, Case{2, {6, 7, 8, 9}, {2, 3}}, Case{3, {9, 10, 11, 0}, {3, 0}}}) {
        const std::string data = patch(0, 12, 4, 0) + patch(c.flag, 8, 2, 100);
        const auto patches = DecodePatchMesh(data, l, 10);
        ASSERT_EQ(patches.size(), 2u) << c.flag;
        const TPDFPoint shared[4] = {patches[1].p[0][0], patches[1].p[0][1], patches[1].p[0][2], patches[1].p[0][3]};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(shared[k].x, 2 * c.edge[k]) << "flag " << c.flag << " point " << k;
        EXPECT_EQ(patches[1].color[0][0], 24 + c.colors[0]) << c.flag;
        EXPECT_EQ(patches[1].color[1][0], 24 + c.colors[1]) << c.flag;
        // The new data continue at p13.
        EXPECT_EQ(patches[1].p[1][3].x, 100);
    }
}

TEST(PatchMesh, DamagedDataEndsTheMesh) {
    const TPDFMeshLayout l = layout(6);
    const std::string first = patch(0, 12, 4, 0);
    EXPECT_TRUE(DecodePatchMesh(patch(2, 8, 2, 0), l, 10).empty());  // continues nothing
    EXPECT_EQ(DecodePatchMesh(first + first.substr(0, 20), l, 10).size(), 1u);
    EXPECT_EQ(DecodePatchMesh(first + patch(5, 8, 2, 0), l, 10).size(), 1u);
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += first;
    EXPECT_EQ(DecodePatchMesh(many, l, 20).size(), 20u);
}

TEST(PatchMesh, CoonsSurfaceFollowsItsBoundary) {
    // A square whose boundary curves are straight: the surface is the square itself.
    TPDFMeshPatch p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p.p[i][j] = {(i == 0 || i == 3 || j == 0 || j == 3) ? i * 10.0 : -99, j * 10.0};
    CoonsInnerPoints(p);
    for (const auto &[u, v] : {std::pair{0.0, 0.0}, {0.5, 0.5}, {0.25, 0.75}, {1.0, 1.0}}) {
        const TPDFPoint s = PatchPoint(p, u, v);
        EXPECT_NEAR(s.x, 30 * u, 1e-9);
        EXPECT_NEAR(s.y, 30 * v, 1e-9);
    }
}

// Shadings read from their dictionaries and rasterized: the pixel colours show the maths.
class ShadingRaster : public testing::Test {
protected:
    // The picture of the shading over device pixels (0, 0)-(w, h), shading space = device space.
    TPDFBitmap Raster(const std::string &dict, int w, int h, bool background = false, std::string *error = nullptr) {
        std::string why;
        auto shading = TPDFShading::Load(fixture.Parse(dict), nullptr, nullptr, {}, {}, colors, why);
        if (error)
            *error = why;
        TPDFBitmap picture(w, h, true);
        if (shading)
            shading->Rasterize(picture, 0, 0, TPDFMatrix{}, background, 1, {});
        else
            picture = TPDFBitmap();
        return picture;
    }
    // r, g, b, a of a pixel.
    static std::array<int, 4> Pixel(const TPDFBitmap &b, int x, int y) {
        const std::uint8_t *p = b.Row(y) + 4 * x;
        return {p[2], p[1], p[0], p[3]};
    }
    pdftest::InterpreterFixture fixture;
    TPDFSimpleColorManager colors;
};

TEST_F(ShadingRaster, AxialWithAndWithoutExtendAndBackground) {
    const std::string ramp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    const TPDFBitmap plain = Raster("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [10 0 30 0] " + ramp + " >>", 40, 2);
    EXPECT_EQ(Pixel(plain, 5, 0)[3], 0);           // before the start: nothing
    EXPECT_EQ(Pixel(plain, 35, 0)[3], 0);          // past the end: nothing
    EXPECT_NEAR(Pixel(plain, 20, 0)[0], 134, 2);   // t = 0.525 at the pixel's centre
    const TPDFBitmap extended =
        Raster("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [10 0 30 0] /Extend [true true] " + ramp + " >>", 40, 2);
    EXPECT_EQ(Pixel(extended, 5, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(extended, 35, 0), (std::array<int, 4>{255, 255, 255, 255}));
    const std::string withBackground =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 30 0] /Background [0 1 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    EXPECT_EQ(Pixel(Raster(withBackground, 40, 2, true), 35, 0), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(Raster(withBackground, 40, 2, false), 35, 0)[3], 0);  // sh leaves the Background out
}

TEST_F(ShadingRaster, AxisEndsWithoutExtendPaintThePixelsTheyCross) {
    // The axis runs from x = 10.7 to 29.4: pixels 10 and 29 are crossed by its ends (their centres
    // lie outside) and take the end colours, as a box ending there covers them; 9 and 30 stay empty.
    const std::string ramp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    const TPDFBitmap plain = Raster("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [10.7 0 29.4 0] " + ramp + " >>", 40, 2);
    EXPECT_EQ(Pixel(plain, 10, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(plain, 29, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(plain, 9, 0)[3], 0);
    EXPECT_EQ(Pixel(plain, 30, 0)[3], 0);
    // Along a slanted axis too, by the pixel's span along it.
    const TPDFBitmap slanted = Raster("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [10.7 10.7 29.4 29.4] " + ramp + " >>", 40, 40);
    EXPECT_EQ(Pixel(slanted, 10, 10)[3], 255);  // x + y from 20 to 22 around the end line x + y = 21.4
    EXPECT_EQ(Pixel(slanted, 9, 10)[3], 0);
}

TEST_F(ShadingRaster, FunctionArrayAndColourSpaces) {
    struct Case {
        const char *what;
        std::string dict;
        std::array<int, 4> at15;  // the pixel at x = 15 (t = 0.775 on a 0..20 axis)
    };
    const std::string axis = "/ShadingType 2 /Coords [0 0 20 0] /Extend [true true] ";
    const Case cases[] = {
        {"an array of one-output functions",
         "<< " + axis + "/ColorSpace /DeviceRGB /Function [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
                        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >> "
                        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >>] >>",
         {198, 255, 0, 255}},
        {"Separation through its tint transform into CMYK",
         "<< " + axis + "/ColorSpace [/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                        "/C1 [0 1 1 0] /N 1 >>] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >> >>",
         {255, 0, 0, 255}},
        {"ICCBased by its N",
         "<< " + axis + "/ColorSpace [/ICCBased 10 0 R] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
                        "/C1 [0] /N 1 >> >>",
         {0, 0, 0, 255}},
        {"DeviceN of two inks",
         "<< " + axis + "/ColorSpace [/DeviceN [/A /B] /DeviceRGB 9 0 R] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [1 0] /N 1 >> >>",
         {0, 0, 0, 255}},
    };
    // The DeviceN tint transform: a calculator function giving black for any tints.
    fixture.AddStream(9, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ pop pop 0 0 0 }");
    fixture.AddStream(10, "<< /N 1 >>", "not a profile");
    for (const Case &c : cases) {
        std::string error;
        const TPDFBitmap picture = Raster(c.dict, 20, 1, false, &error);
        ASSERT_FALSE(picture.Empty()) << c.what << ": " << error;
        const auto px = Pixel(picture, 15, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(px[static_cast<std::size_t>(k)], c.at15[static_cast<std::size_t>(k)], 2) << c.what << " channel " << k;
    }
}

TEST_F(ShadingRaster, UnusableShadingsAreRefused) {
    const char *dicts[] = {
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>",                       // no function
        "<< /ShadingType 9 /ColorSpace /DeviceRGB >>",                                          // unknown type
        "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 -1 0 0 5] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",                          // negative radius
        "<< /ShadingType 2 /ColorSpace /Pattern /Coords [0 0 1 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",                          // no colours
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function [<< /FunctionType 2 /Domain [0 1] "
        "/C0 [0] /C1 [1] /N 1 >>] >>",                                                          // 1 function for 3 components
        "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 1 0 1] >>",                                                                 // no mesh data, short Decode
    };
    for (const char *dict : dicts) {
        std::string error;
        EXPECT_TRUE(Raster(dict, 4, 4, false, &error).Empty()) << dict;
        EXPECT_FALSE(error.empty()) << dict;
    }
}

TEST_F(ShadingRaster, GouraudTriangleBlendsItsCorners) {
    // One triangle over the picture's upper left half: red, green and blue corners.
    std::string data;
    for (const auto &v : std::initializer_list<std::array<int, 6>>{{0, 0, 0, 255, 0, 0}, {0, 64, 0, 0, 255, 0}, {0, 0, 64, 0, 0, 255}})
        for (int b : v)
            data += static_cast<char>(b);
    fixture.AddStream(8, "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                         "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1] >>", data);
    std::string error;
    auto shading = TPDFShading::Load(fixture.Parse("8 0 R"), nullptr, nullptr, {}, {}, colors, error);
    ASSERT_TRUE(shading) << error;
    TPDFBitmap picture(64, 64, true);
    std::int64_t work = 0;
    shading->Rasterize(picture, 0, 0, TPDFMatrix{}, false, 1, [&](std::int64_t w) { work += w; });
    EXPECT_GT(work, 0);
    const auto near = Pixel(picture, 0, 0);
    EXPECT_GT(near[0], 240);
    EXPECT_EQ(near[3], 255);
    const auto middle = Pixel(picture, 20, 20);  // about a third of each corner
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(middle[static_cast<std::size_t>(k)], 85, 12) << k;
    EXPECT_EQ(Pixel(picture, 50, 50)[3], 0);  // outside the triangle
}

TEST(ShadingPaint, ShOverAClipDrawsOnlyTheClipsBox) {
    pdftest::InterpreterFixture f;
    f.Add(5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
             "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    // The clip box is 30 × 20 user units; the picture covers it and no more.
    const std::string calls = f.Run("q 10 10 30 20 re W n /S sh Q", "<< /Shading << /S 5 0 R >> >>", {"DrawImage"});
    EXPECT_NE(calls.find("DrawImage 30x20"), std::string::npos) << calls;
    // A name without a shading, or a shading that cannot be drawn, draws nothing.
    EXPECT_EQ(f.Run("/None sh", "<< /Shading << /S 5 0 R >> >>", {"DrawImage"}), "");
}

TEST(ShadingPaint, PatternFillsAndStrokesPaintTheShadingInTheirArea) {
    pdftest::InterpreterFixture f;
    f.Add(5, "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading << /ShadingType 2 /ColorSpace /DeviceGray "
             "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>");
    const std::string resources = "<< /Pattern << /P 5 0 R >> >>";
    // The fill: clipped to the path, the picture no larger than its box.
    const std::string fill = f.Run("/Pattern cs /P scn 10 10 40 20 re f", resources, {"Clip", "DrawImage"});
    EXPECT_NE(fill.find("Clip"), std::string::npos) << fill;
    EXPECT_NE(fill.find("DrawImage 40x20"), std::string::npos) << fill;
    // The stroke: the outline of a 10-unit line, its box grown by half the width.
    const std::string stroke = f.Run("/Pattern CS /P SCN 10 w 20 50 m 80 50 l S", resources, {"DrawImage"});
    EXPECT_NE(stroke.find("DrawImage 60x10"), std::string::npos) << stroke;
    // A device colour ends the pattern.
    EXPECT_EQ(f.Run("/Pattern cs /P scn 0 g 10 10 40 20 re f", resources, {"DrawImage"}), "");
}

}  // namespace
