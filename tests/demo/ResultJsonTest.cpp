#include "ResultJson.h"

#include <TarvelloSDK/TarvelloError.h>

#include <gtest/gtest.h>
#include <memory>

// A failure's line shows its error's code and description first, as demo/run-demo.sh reads them,
// and the operation an error names to look up as a whole number, a 64-bit id above what a
// double keeps exactly too; an error that names none shows no "operationId".
TEST(ResultJson, AFailureShowsTheOperationItsErrorNamesAfterCodeAndDescription) {
    const qint64 id = 9007199254740993; // 2^53 + 1
    TarvelloError unknown = TarvelloError::operationStateUnknown(id);
    unknown.underlying =
        std::make_shared<const TarvelloError>(TarvelloError::operationStateUnknown(5007));
    const struct {
        TarvelloError error;
        const char* line;
    } failures[] = {
        {TarvelloError::sdk(1100, QStringLiteral("Invalid amount")),
         R"({"success": false, "result": {"error":{"code":1100,"description":"Invalid amount",)"
         R"("domain":"TarvelloSDK"}}})"},
        {unknown,
         R"({"success": false, "result": {"error":{"code":1205,"description":"Transaction state )"
         R"(unknown: look up operation 9007199254740993 before trying again",)"
         R"("domain":"TarvelloSDK","operationId":9007199254740993,"underlying":{"code":1205,)"
         R"("description":"Transaction state unknown: look up operation 5007 before trying )"
         R"(again","domain":"TarvelloSDK","operationId":5007}}}})"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.line);
        EXPECT_EQ(completionLine(failure.error.toResult(), false).toStdString(),
                  std::string(failure.line));
    }
}
