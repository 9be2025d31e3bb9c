#include "ScreenlessCommands.h"

#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// The printable receipt of an operation the back end has none for: the run says why, in the
// back end's words, and writes no file.
TEST(ScreenlessCommands, AReceiptThatDoesNotComeSaysWhy) {
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    ASSERT_TRUE(startOnSandbox(sandbox));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("x.pdf"));
    std::optional<QVariantMap> result;
    bool succeeded = true;
    QString error;
    ASSERT_TRUE(runScreenlessCommand(
        QStringLiteral("receipt-pdf"), {QStringLiteral("999999"), file},
        [&](const QVariantMap& answer, bool success) {
            result = answer;
            succeeded = success;
        },
        &error))
        << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(result->value(QStringLiteral("reason")).toString(),
              QString::fromUtf8("the back end sent no receipt for operation 999999: La operación "
                                "no existe (code 404)"));
    EXPECT_FALSE(QFile::exists(file));
    resetSession();
    leaveSandboxBackEnd();
}
