// The app's command line, answered before anything starts.
#include "TamselVoice/App/LaunchOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.h"

namespace tamsel::app {
namespace {

// What one command line led to. An empty status means nothing was answered and the app goes on to
// start; a number is the exit status.
struct Answered {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

Answered answer(std::vector<std::string> arguments) {
    // The program name goes in before any pointer is taken, because inserting may move the strings
    // that argv points into.
    arguments.insert(arguments.begin(), "TamselVoice");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // C's argv ends with a null pointer. The count passed below comes from `arguments`, so it
    // leaves this entry out.
    argv.push_back(nullptr);
    std::ostringstream output;
    std::ostringstream errors;
    Answered answered;
    answered.status = LaunchOptions::answer(int(arguments.size()), argv.data(), output, errors);
    answered.output = output.str();
    answered.errors = errors.str();
    return answered;
}

TEST(LaunchOptionsTest, HelpAndVersionAnswerAndTheAppsAndQtsOwnOptionsStartIt) {
    const std::string version = std::string("Tamsel Voice ") + platform::builtShortVersion() + " (" +
                                platform::builtBuildVersion() + ")\n";
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> status;
        std::string output;
    };
    for (const Case& each : {
             // These lines start the app with nothing printed. Options of Qt's own appear with
             // their value as the next word, joined by "=", and without one.
             Case{{}, std::nullopt, ""},
             Case{{"--login-item"}, std::nullopt, ""},
             Case{{"-platform", "offscreen", "--style=Fusion", "-reverse", "--session", "1a2b"},
                  std::nullopt,
                  ""},
             Case{{"--help"}, 0, LaunchOptions::usageText},
             Case{{"-h"}, 0, LaunchOptions::usageText},
             Case{{"--login-item", "--version"}, 0, version},
             // An option's value is never read as an option.
             Case{{"-name", "--version"}, std::nullopt, ""},
         }) {
        const Answered answered = answer(each.arguments);
        const std::string label = each.arguments.empty() ? "(none)" : each.arguments.back();
        EXPECT_EQ(answered.status, each.status) << label;
        EXPECT_EQ(answered.output, each.output) << label;
        EXPECT_EQ(answered.errors, "") << label;
    }
}

TEST(LaunchOptionsTest, AnythingElseIsRefusedWithTheUsage) {
    for (const std::string unknown : {"--hepl", "-x", "notes.txt", "--login-item=yes"}) {
        // The unknown argument stands between a valid option and --help, so the test shows that a
        // later --help does not rescue the line. "--login-item=yes" is refused although the bare
        // option is accepted.
        const Answered answered = answer({"--login-item", unknown, "--help"});
        EXPECT_EQ(answered.status, LaunchOptions::usage) << unknown;
        EXPECT_EQ(answered.output, "") << unknown;
        EXPECT_EQ(answered.errors,
                  "TamselVoice: unknown argument " + unknown + "\n" + LaunchOptions::usageText)
            << unknown;
    }
}

} // namespace
} // namespace tamsel::app
