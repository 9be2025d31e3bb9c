/*
 * Verifies the guard that the test support code places over the resolver's entry points. Each of
 * the seven libc lookups, asked to resolve a host name or to find the name of an address, must
 * report not-found and record one non-fatal failure that names the host and the function. Numeric
 * addresses must still resolve. The last test shows that Qt's own lookups are caught the same way,
 * whether they run on the caller's thread or on one of Qt's.
 */
#include "support/TestSupport.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopedPointer>
#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netdb.h>

// tests/support answers the resolver's entry points in every test program: a host name fails the
// running test, naming it; a numeric address goes through.

namespace {

struct LookupCase {
    const char* entryPoint;
    std::function<bool()> lookUp; // true when the lookup found nothing
    const char* named;
};

sockaddr_in loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
}

const LookupCase kLookups[] = {
    {"getaddrinfo",
     [] {
         addrinfo* found = nullptr;
         // The call must both return EAI_NONAME and leave the result pointer null.
         return getaddrinfo("api.tarvello.example", "443", nullptr, &found) == EAI_NONAME && !found;
     },
     "\"api.tarvello.example\" (getaddrinfo)"},
    {"gethostbyname", [] { return gethostbyname("localhost") == nullptr; },
     "\"localhost\" (gethostbyname)"},
    {"gethostbyname2", [] { return gethostbyname2("example.com", AF_INET6) == nullptr; },
     "\"example.com\" (gethostbyname2)"},
    {"gethostbyname_r",
     [] {
         hostent entry{};
         char buffer[1024];
         // The result pointer starts out non-null, so seeing it null proves the call cleared it.
         hostent* found = &entry;
         int error = 0;
         gethostbyname_r("localhost", &entry, buffer, sizeof buffer, &found, &error);
         return !found && error == HOST_NOT_FOUND;
     },
     "\"localhost\" (gethostbyname_r)"},
    {"gethostbyname2_r",
     [] {
         hostent entry{};
         char buffer[1024];
         hostent* found = &entry;
         int error = 0;
         gethostbyname2_r("localhost", AF_INET, &entry, buffer, sizeof buffer, &found, &error);
         return !found && error == HOST_NOT_FOUND;
     },
     "\"localhost\" (gethostbyname2_r)"},
    {"getnameinfo",
     [] {
         const sockaddr_in address = loopback();
         char host[NI_MAXHOST];
         // With flags 0 a name is requested rather than the numeric form, so the guard has to
         // refuse it.
         return getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
                            sizeof host, nullptr, 0, 0) == EAI_NONAME;
     },
     "the name of 127.0.0.1 (getnameinfo)"},
    {"gethostbyaddr",
     [] {
         const sockaddr_in address = loopback();
         return gethostbyaddr(&address.sin_addr, sizeof address.sin_addr, AF_INET) == nullptr;
     },
     "the name of 127.0.0.1 (gethostbyaddr)"},
};

} // namespace

TEST(NameLookupGuard, EachEntryPointRefusesANameAndFailsTheTestNamingIt) {
    for (const LookupCase& lookup : kLookups) {
        SCOPED_TRACE(lookup.entryPoint);
        bool refused = false;
        // The assignment sits inside the macro so that refused records the result while the macro
        // requires one non-fatal failure containing the named text.
        EXPECT_NONFATAL_FAILURE(refused = lookup.lookUp(), lookup.named);
        EXPECT_TRUE(refused);
    }
}

TEST(NameLookupGuard, NumericAddressesGoThrough) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        addrinfo* found = nullptr;
        ASSERT_EQ(getaddrinfo(address, "443", nullptr, &found), 0);
        ASSERT_NE(found, nullptr);
        freeaddrinfo(found);
        // The address family is chosen by whether the address contains ':', so "::1" is looked up
        // as IPv6.
        EXPECT_NE(gethostbyname2(address, std::strchr(address, ':') ? AF_INET6 : AF_INET), nullptr);
    }
    const sockaddr_in address = loopback();
    char host[NI_MAXHOST];
    ASSERT_EQ(getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
                          sizeof host, nullptr, 0, NI_NUMERICHOST),
              0);
    EXPECT_STREQ(host, "127.0.0.1");
}

// What a test that forgets to point the SDK at the sandbox does: Qt looks the host up, on a
// thread of its own or on the caller's.
TEST(NameLookupGuard, QtsLookupsAreCaughtOnEveryThread) {
    // QHostInfo::fromName resolves synchronously on the calling thread, so the plain non-fatal
    // check catches it.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QHostInfo::fromName(QStringLiteral("localhost")).error(),
                                      QHostInfo::HostNotFound),
                            "\"localhost\"");

    QNetworkAccessManager network;
    QScopedPointer<QNetworkReply> reply;
    // The ON_ALL_THREADS variant is needed because the network manager may resolve on a thread of
    // its own, and only this variant counts failures raised there.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            reply.reset(network.get(QNetworkRequest(
                QUrl(QStringLiteral("https://api.tarvello.example/developers/api/ping.json")))));
            EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        },
        "\"api.tarvello.example\"");
    // The refused lookup leaves the reply with HostNotFoundError, so no connection is attempted.
    EXPECT_EQ(reply->error(), QNetworkReply::HostNotFoundError);
}
