// Whether an interactive start finds a place to show its dialog, as the environment of a desktop,
// a remote shell or a test describes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/QtDialogHost.h"

namespace {

// One environment per case: nullptr leaves the variable unset and "" sets it empty, which the
// cases treat differently; available is what DisplayAvailable must return there.
struct DisplayCase {
    const char* name;
    const char* platform;  // QT_QPA_PLATFORM; nullptr: unset
    const char* display;   // DISPLAY
    const char* wayland;   // WAYLAND_DISPLAY
    bool available;
};

class DisplayAvailable : public ::testing::TestWithParam<DisplayCase> {
  protected:
    // Sets the variable (unsets it for nullptr) until the test ends.
    void Set(const char* name, const char* value) {
        // The previous value is copied into a std::string before setenv runs, because a later
        // setenv or unsetenv may invalidate the pointer getenv returned.
        const char* before = std::getenv(name);
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores every recorded variable, or unsets it if it was unset, so one case's values never
    // reach the next case or the rest of the test run.
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

  private:
    // Names are string literals, so the pointers stay valid; std::nullopt marks a variable that
    // was unset before the test.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

// All three variables are set or unset in every case, so the result depends only on the case and
// not on the shell that runs the tests.
TEST_P(DisplayAvailable, OnlyWhereQtFindsAPlatformToShowWindowsOn) {
    Set("QT_QPA_PLATFORM", GetParam().platform);
    Set("DISPLAY", GetParam().display);
    Set("WAYLAND_DISPLAY", GetParam().wayland);
    EXPECT_EQ(app::QtDialogHost::DisplayAvailable(), GetParam().available);
}

// For example, "FallsBackToX11" passes because "xcb", the second entry, finds DISPLAY ":0".
// "NeitherOfTwo" fails because neither entry has its display. The lambda names each instance after
// its case, as in Environments/DisplayAvailable.OnlyWhereQtFindsAPlatformToShowWindowsOn/X11.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayAvailable,
    ::testing::Values(
        DisplayCase{"RemoteShell", nullptr, nullptr, nullptr, false},
        DisplayCase{"EmptyDisplays", nullptr, "", "", false},
        DisplayCase{"X11", nullptr, ":0", nullptr, true},
        DisplayCase{"Wayland", nullptr, nullptr, "wayland-0", true},
        DisplayCase{"X11PlatformWithoutItsDisplay", "xcb", nullptr, "wayland-0", false},
        DisplayCase{"WaylandPlatformWithoutItsDisplay", "wayland", ":0", nullptr, false},
        DisplayCase{"Offscreen", "offscreen", nullptr, nullptr, true},
        DisplayCase{"FallsBackToOffscreen", "wayland;offscreen", nullptr, nullptr, true},
        DisplayCase{"FallsBackToX11", "wayland;xcb", ":0", nullptr, true},
        DisplayCase{"NeitherOfTwo", "wayland;xcb", nullptr, nullptr, false},
        DisplayCase{"EmptyEntryBeforeX11", ";xcb", nullptr, nullptr, false},
        DisplayCase{"EmptyEntryBetweenTwo", "xcb;;wayland", nullptr, nullptr, false},
        DisplayCase{"EmptyEntryBeforeOffscreen", ";offscreen", nullptr, nullptr, true},
        DisplayCase{"EmptyPieceBeforeX11WithItsDisplay", ":xcb", ":0", nullptr, true},
        DisplayCase{"OnlyEmptyEntries", ";", nullptr, nullptr, false},
        DisplayCase{"OnlyEmptyEntriesBesideADisplay", ";", ":0", "wayland-0", false},
        DisplayCase{"OnlyArgumentSeparatorsBesideADisplay", ":;:", ":0", nullptr, false},
        DisplayCase{"UpperCaseX11WithoutItsDisplay", "XCB", nullptr, nullptr, false},
        DisplayCase{"X11WithArgumentsAndItsDisplay", "xcb:nograb", ":0", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });
