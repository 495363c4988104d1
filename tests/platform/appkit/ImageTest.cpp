/*
 * Tests how images are found and drawn. The first test builds a small bundle on disk, makes it the
 * main bundle and looks images up by name, checking size and pixels. The second resolves model
 * handles, by name or by file, where a failed lookup still has to give something drawable.
 */
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Bundle.hpp"
#include "tests/support/TempRoot.hpp"

#include <QImage>

#include <gtest/gtest.h>

TEST(Image, NamedImagesComeFromTheMainBundle) {
    TempRoot root;
    root.writeFile("/B.app/Contents/Info.plist",
                   std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"));
    root.writeFile("/B.app/Contents/Resources/images/Dot.svg",
                   std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20'>"
                               "<rect width='10' height='20' fill='#ff0000'/></svg>"));
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(Qt::blue);
    // QImage::save creates no folders, so this relies on the SVG written above having made
    // Resources.
    ASSERT_TRUE(png.save(QString::fromStdString((root / "/B.app/Contents/Resources/Blue.png").string())));
    // The main bundle is shared by the whole process, so it is kept here and put back at the end,
    // with the name cache cleared after both switches.
    const Bundle previous = Bundle::main();
    Bundle::setMain(*Bundle::atPath((root / "/B.app").string()));
    Image::clearNamedCache();

    auto dot = Image::named("Dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->name(), "Dot");
    EXPECT_EQ(dot->size(), (Size{10, 20}));
    // The 10 by 20 image fits the square at scale 1, leaving 5 clear pixels on either side: x = 10
    // is red, x = 1 transparent.
    QImage drawn = dot->render(Size{20, 20});
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(1, 10).alpha(), 0) << "drawn in proportion, centred";

    auto blue = Image::named("Blue");
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->render(Size{8, 8}).pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_FALSE(Image::named("Missing"));
    EXPECT_FALSE(Image::named(""));
    EXPECT_TRUE(Image::empty().isEmpty());

    Bundle::setMain(previous);
    Image::clearNamedCache();
}

TEST(Image, ModelHandlesResolveToSomethingToDraw) {
    EXPECT_TRUE(Image::fromHandle(ImageHandle()).isEmpty());
    // The desktop's folder and file icons, when the bundle has no image of that name.
    EXPECT_FALSE(Image::fromHandle(ImageHandle::named("NSFolder")).isEmpty());
    // Unlike Image::named, which gives nothing for an unknown name, a handle falls back to a
    // non-empty image.
    EXPECT_FALSE(Image::fromHandle(ImageHandle::named("NoSuchImage")).isEmpty());
    TempRoot root;
    const auto file = root.writeFile("/a/report.pdf", std::string("%PDF"));
    const Image icon = Image::fromHandle(ImageHandle::iconForFile(file.string()));
    EXPECT_FALSE(icon.isEmpty());
    EXPECT_GT(icon.render(Size{32, 32}).pixelColor(16, 16).alpha(), 0);
    // Items of the same kind share their icon.
    const auto other = root.writeFile("/b/other.pdf", std::string("%PDF"));
    EXPECT_EQ(Image::fromHandle(ImageHandle::iconForFile(other.string())), icon);
    EXPECT_FALSE(Image::fromHandle(ImageHandle::iconForFile("/nonexistent/x.txt")).isEmpty());
    EXPECT_FALSE(Image::fromHandle(ImageHandle::iconForFile(root.makeFolder("/folder").string())).isEmpty());
}
