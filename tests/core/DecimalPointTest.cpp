// Numbers on the page and in the settings sheets' fields are written with the decimal point in
// every locale: the desktop program runs in the user's locale (Qt sets it at start-up), and a
// printed "0,380 [sec]" on one machine must read "0.380" on every other.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <regex>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "params/FieldRules.h"
#include "view/MeasurementPage.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

// Switches the whole process to a decimal-comma locale for one test; skipped where none exists.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::setlocale(LC_ALL, nullptr);
        saved_ = old != nullptr ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) return;
        }
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
    void UseClassic() { std::setlocale(LC_ALL, "C"); }

private:
    std::string saved_;
};

std::vector<std::string> PrintedTexts() {
    testing::PageFixture fx;
    RecordingCanvas cv;
    const Rect page{0, 0, 3000, 2000};
    PrintPage(cv, page, page, false, fx.Input(), fx.kit);
    return cv.Texts();
}

// The date line follows the user's locale by design; every number with a fraction must not.
TEST_F(DecimalCommaLocale, PrintedNumbersAreTheSameAsInTheClassicLocale) {
    const std::vector<std::string> local = PrintedTexts();
    UseClassic();
    const std::vector<std::string> classic = PrintedTexts();
    const std::regex fraction("[0-9][.][0-9]");
    int numbers = 0;
    for (const std::string& text : classic) {
        if (!std::regex_search(text, fraction)) continue;
        ++numbers;
        EXPECT_NE(std::find(local.begin(), local.end(), text), local.end()) << "printed otherwise: " << text;
    }
    EXPECT_GT(numbers, 5) << "the page shows too few decimal numbers to compare";
    for (const std::string& text : local) EXPECT_FALSE(std::regex_search(text, std::regex("[0-9],[0-9]"))) << text;
}

TEST_F(DecimalCommaLocale, SheetFieldsAndMessagesUseThePoint) {
    CParam p;
    EXPECT_EQ(ShownText(*FindFieldRule("dtgate"), p), "0.95");
    EXPECT_EQ(ShownText(*FindFieldRule("ftextshft"), p), "1.20");
    EXPECT_EQ(RangeMessage(*FindFieldRule("dlymin")), "Enter a number between 0.1 and 1.");
}

}  // namespace
}  // namespace bv
