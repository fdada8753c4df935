// The application's error box: its text and the innermost message.

#include "base/Exceptions.h"
#include "ui/ErrorBox.h"

#include "ui/UiTestSupport.h"

#include <stdexcept>

namespace {

TEST(ErrorBoxTextTest, AddsAFullStopUnlessTheMessageEndsInOneOrSomethingSortingBefore)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x", "x."},
        {"x.", "x."},
        {"Error!", "Error!"},
        {"(in brackets)", "(in brackets)"},
        {"ends in a blank ", "ends in a blank "},
        {"GetLastError = 7", "GetLastError = 7."},
        {"colon:", "colon:."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(ErrorBoxTest, ACommandsErrorShowsTheInnermostMessage)
{
    TScriptedPrompts prompts;
    RunCommand([] {
        try {
            throw EConvertError(QStringLiteral("inner"));
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    });
    RunCommand([] { throw Exception(QStringLiteral("Get Error: 404 failed. GetLastError = 22")); });
    RunCommand([] {});
    EXPECT_EQ(prompts.Errors, (QStringList{QStringLiteral("inner."),
                                           QStringLiteral("Get Error: 404 failed. GetLastError = 22.")}));
}

} // namespace
