#include "content/loader.h"

#include <gtest/gtest.h>

using namespace izpit;

// The fixture's test.toml names "pic.png" and "Expl.Png"; the files are PIC.PNG and EXPL.PNG.
// This binary carries it embedded, so the build must have taken both pictures in.
TEST(LetterCase, PicturesAreEmbeddedAndFoundWhateverTheirCase) {
    for (const QString& dir :
         {QStringLiteral(":/content"), QStringLiteral(IZPIT_FIXTURES "/letter-case")}) {
        const LoadedContent c = loadTestSource(dir);
        ASSERT_TRUE(c.ok()) << dir.toStdString() << ": "
                            << c.faults.value(0).toString().toStdString();
        EXPECT_FALSE(c.store.picture(PictureStore::Test_GraW, 1).isNull()) << dir.toStdString();
        EXPECT_FALSE(c.store.picture(PictureStore::Test_GraO, 1).isNull()) << dir.toStdString();
    }
}
