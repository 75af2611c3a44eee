#include "scene/SystemVars.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Config.h"

using namespace scene;

namespace {

class SystemVars : public ::testing::Test {
protected:
    SystemVars() {
        gConfig.Store(CFG_LANGUAGE, "FR");
        gConfig.Store(CFG_GAZ, "%LEVEL%"); // a value holding a later name's pattern
        gConfig.Store(CFG_LEVEL, "07");
        gConfig.Store(CFG_DIRECTORY, "");
    }
    ~SystemVars() override {
        for (int k = 0; k < CFG_KEY_COUNT; ++k)
            gConfig.Store(k, "");
    }
};

} // namespace

TEST_F(SystemVars, ValuesByIndex) {
    EXPECT_STREQ(SystemVar(0), "FR");
    EXPECT_STREQ(SystemVar(6), "07");
    EXPECT_STREQ(SystemVar(16), "");
    EXPECT_STREQ(SystemVar(uint32_t(-1)), "");
}

TEST_F(SystemVars, FirstOccurrenceOfEachNameInIndexOrder) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"%LANG%\\%LANG%.BMP", "FR\\%LANG%.BMP"},
        {"A%GAZ%B", "A07B"}, // GAZ's value brings %LEVEL%, which is replaced after it
        {"%LEVEL%%GAZ%", "07%LEVEL%"}, // LEVEL's own first occurrence went before GAZ's value
        {"%lang%", "%lang%"},          // case-sensitive
        {"%DIR%X", "X"},               // an empty value
        {"no pattern", "no pattern"},
        {"%LANG", "%LANG"},
    };
    for (const Case &c : cases) {
        std::string text = c.in;
        SubstituteSystemVars(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    // In a buffer: longer results are cut to the room there is.
    char small[6] = "%GAZ%";
    SubstituteSystemVars(small, sizeof small);
    EXPECT_STREQ(small, "07");
    gConfig.Store(CFG_LANGUAGE, "FRANCAIS");
    char cut[8] = "%LANG%";
    SubstituteSystemVars(cut, sizeof cut);
    EXPECT_STREQ(cut, "FRANCAI");
}

TEST(RemoveChar, EveryOccurrence) {
    char text[] = " hour  glass ";
    EXPECT_STREQ(RemoveChar(text, ' '), "hourglass");
}
