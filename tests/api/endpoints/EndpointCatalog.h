#pragma once

// The endpoint catalogue's case table: what a case sends and how run() checks what the
// sandbox recorded. Each area of the catalogue has its own test file.

#include "EndpointSupport.h"

#include "model/values/Tax.h"

#include <QImage>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <functional>

using Pairs = QList<QPair<QString, QString>>;

// How a case reaches the back end and how its answer comes back.
enum class Kind {
    Delegate,    // asynchronous; the answer reaches the delegate with the function code
    Synchronous, // sent from a worker thread; the reply bytes come back to the caller
    Block,       // block-style; completion or failure callback
};

struct Case {
    QString name;
    Kind kind = Kind::Delegate;
    // Delegate and synchronous cases: the call on a fresh client (its bytes for synchronous).
    std::function<std::optional<QByteArray>(APIController&)> call;
    // Block-style cases: the call with a completion that is told of success.
    std::function<void(std::function<void()> succeeded, APIController::Failure)> block;
    QString method;
    QString path;
    int code = 0;      // function code handed to the delegate (delegate cases)
    Pairs fields;      // every form field, with its exact text ("json:" compares parsed JSON)
    Pairs query;       // every query item
    QStringList files; // field names of the file parts
    QString jsonBody;  // the whole body as JSON (block-style JSON posts)
    Pairs headers;     // headers that must be present with these values
    bool fieldsAmongOthers = false; // the listed fields are present; others may be too
};

inline bool valueMatches(const QString& expected, const QString& actual) {
    if (expected.startsWith(QLatin1String("json:")))
        return QJsonDocument::fromJson(expected.mid(5).toUtf8()) ==
               QJsonDocument::fromJson(actual.toUtf8());
    return expected == actual;
}

inline Pairs sortedByName(Pairs pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

inline std::string describe(const Pairs& pairs) {
    QStringList lines;
    for (const auto& [name, value] : pairs)
        lines << name + QStringLiteral(" = ") + value;
    return lines.join(u'\n').toStdString();
}

// Compares field or query lists: the same names in the body's order (by name) and values.
inline void expectPairs(const Pairs& expected, const Pairs& actual) {
    const Pairs want = sortedByName(expected);
    bool same = want.size() == actual.size();
    for (qsizetype i = 0; same && i < want.size(); ++i)
        same = want[i].first == actual[i].first && valueMatches(want[i].second, actual[i].second);
    EXPECT_TRUE(same) << "expected:\n" << describe(want) << "\nrecorded:\n" << describe(actual);
}

inline QString answerSuccess(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object().value("success").toString();
}

class EndpointCatalogTest : public EndpointTest {
protected:
    // Runs one case and checks what the sandbox recorded.
    void run(const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        sandbox->clearRequests();
        RecordingDelegate delegate;
        switch (c.kind) {
        case Kind::Delegate: {
            APIController client;
            client.setDelegate(&delegate);
            EXPECT_FALSE(c.call(client).has_value());
            ASSERT_TRUE(waitUntil([&] { return delegate.done; }));
            EXPECT_EQ(delegate.code, c.code);
            ASSERT_FALSE(delegate.failure.has_value())
                << delegate.failure->description.toStdString();
            ASSERT_TRUE(delegate.dictionary.has_value());
            // The reader shop's answers say it under "status".
            const QVariantMap& answer = *delegate.dictionary;
            EXPECT_EQ(answer.value(answer.contains("success") ? "success" : "status").toString(),
                      "OK");
            break;
        }
        case Kind::Synchronous: {
            std::optional<QByteArray> bytes;
            QThread* worker = QThread::create([&] {
                APIController client;
                client.setDelegate(&delegate);
                bytes = c.call(client);
            });
            worker->start();
            ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
            delete worker;
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(answerSuccess(*bytes), "OK") << bytes->toStdString();
            EXPECT_FALSE(delegate.done);
            break;
        }
        case Kind::Block: {
            bool succeeded = false;
            std::optional<TarvelloError> failed;
            c.block([&] { succeeded = true; }, [&](const TarvelloError& error) { failed = error; });
            ASSERT_TRUE(waitUntil([&] { return succeeded || failed; }));
            ASSERT_FALSE(failed.has_value()) << failed->description.toStdString();
            break;
        }
        }

        const QList<SandboxRequest> requests = sandbox->requests();
        ASSERT_EQ(requests.size(), 1);
        const SandboxRequest& request = requests.first();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, SandboxServer::apiPath(c.path));
        if (c.fieldsAmongOthers) {
            for (const auto& [name, value] : c.fields) {
                EXPECT_EQ(request.field(name), value) << name.toStdString();
            }
        } else {
            expectPairs(c.fields, request.fields);
        }
        expectPairs(c.query, request.query);
        QStringList files;
        for (const SandboxFile& file : request.files)
            files << file.field;
        EXPECT_EQ(files, c.files);
        if (!c.jsonBody.isEmpty()) {
            EXPECT_EQ(request.json, QJsonDocument::fromJson(c.jsonBody.toUtf8()).toVariant());
        }
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(QString::fromUtf8(request.header(name.toUtf8())), value)
                << name.toStdString();
        }
    }

    Pairs user() const { return {{"userId", userId}, {"token", token}}; }
    Pairs with(Pairs more) const { return user() + more; }

    // A small blue picture for the cases that upload one.
    static QImage bluePicture() {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return picture;
    }
};
