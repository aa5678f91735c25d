// How the program chooses the way its windows reach the screen on Linux, before Qt starts: a choice
// the player made stays, a Wayland session with XWayland runs through X, and no display at all is
// one line of explanation instead of Qt's abort.
#include "app/platform_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;  // the variables set; the others unset
    std::vector<std::string> arguments;
    std::optional<std::string> refusal;
    const char* platform;  // QT_QPA_PLATFORM afterwards, "" for unset
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const char* const variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

class PlatformStart : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (const char* variable : variables) {
            if (const char* value = std::getenv(variable))
                saved_.emplace_back(variable, value);
            unsetenv(variable);
        }
    }
    void TearDown() override
    {
        for (const char* variable : variables)
            unsetenv(variable);
        for (const auto& [variable, value] : saved_)
            setenv(variable.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(PlatformStart, FollowsThePlayerAndTheSession)
{
    const Case& c = GetParam();
    for (const auto& [variable, value] : c.environment)
        setenv(variable, value, 1);
    std::vector<std::string> words{"korvalla-editor"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(startOnPlatform(static_cast<int>(words.size()), argv.data()), c.refusal);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    EXPECT_STREQ(platform ? platform : "", c.platform);
}

const std::string noDisplay = "no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)";

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformStart,
    ::testing::Values(
        Case{"NoDisplay", {}, {}, noDisplay, ""},
        Case{"AnEmptyDisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, noDisplay, ""},
        Case{"WaylandAlone", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, std::nullopt, ""},
        Case{"X", {{"DISPLAY", ":0"}}, {}, std::nullopt, ""},
        Case{"WaylandWithXWayland", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, std::nullopt, "xcb"},
        Case{"ThePlayersVariable", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
             {}, std::nullopt, "wayland"},
        Case{"ThePlayersOption", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"-platform", "wayland"},
             std::nullopt, ""},
        Case{"TheOptionWithoutADisplay", {}, {"--platform", "offscreen"}, std::nullopt, ""},
        Case{"TheVariableWithoutADisplay", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt, "offscreen"},
        Case{"AnEmptyVariable", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", ""}}, {},
             std::nullopt, "xcb"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
