/*
 * Defines the resolver's entry points under the C library's names, so the test program's calls to
 * them land here first. A forward lookup with a null or numeric name is passed on to the next
 * definition of the same function, found through dlsym; a host name is refused with that
 * function's own "not found" result. Reverse lookups are refused unless getnameinfo is asked only
 * for numeric text or only for the service. Each refusal prints to stderr and adds a test failure;
 * refusals made while no test runs are also counted for refusedOutsideTests.
 */
#include "support/NameLookupGuard.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <string>

namespace {

// Atomic because refusals can come from several threads at once.
std::atomic<int> lookupsRefusedOutsideTests{0};

// The next definition of the entry point: the sanitizers' or the C library's.
template <class Function> Function realEntryPoint(const char* name) {
    // RTLD_NEXT skips this program's own definition, so the pointer is the next one in lookup
    // order rather than the wrapper calling itself.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// "127.0.0.1", "::1", "fe80::1%lo": an address written out, which needs no resolver.
bool isNumericAddress(const char* name) {
    // Sized for an IPv6 address (16 bytes), which also holds the 4 bytes of an IPv4 one.
    unsigned char address[sizeof(in6_addr)];
    if (inet_pton(AF_INET, name, address) == 1)
        return true;
    std::string text(name);
    // inet_pton does not accept a zone suffix, so "fe80::1%lo" is tested as "fe80::1"; with no
    // '%', find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('%'));
    return inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// Any thread: a lookup may run on Qt's host-lookup threads.
void refuseLookup(const char* entryPoint, const std::string& what) {
    const std::string message = "a test program looked up " + what + " (" + entryPoint +
                                "): the tests reach their servers by numeric address only";
    std::fprintf(stderr, "%s\n", message.c_str());
    // With no current test the failure has no test to land in, so the counter keeps the refusal
    // for later.
    if (!::testing::UnitTest::GetInstance()->current_test_info())
        ++lookupsRefusedOutsideTests;
    // A non-fatal failure, so the wrapper still returns its error result to the caller.
    ADD_FAILURE() << message;
}

std::string quoted(const char* name) {
    return '"' + std::string(name) + '"';
}

// The address a reverse lookup asks a name for, written out.
std::string addressText(int family, const void* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    inet_ntop(family, address, text, sizeof text);
    return std::string("the name of ") + text;
}

std::string addressText(const sockaddr* address) {
    // A null address or any other family falls through to the generic text.
    if (address && address->sa_family == AF_INET)
        return addressText(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address && address->sa_family == AF_INET6)
        return addressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return "the name of an address";
}

} // namespace

namespace NameLookupGuard {

int refusedOutsideTests() {
    return lookupsRefusedOutsideTests;
}

} // namespace NameLookupGuard

extern "C" {

int getaddrinfo(const char* __restrict name, const char* __restrict service,
                const addrinfo* __restrict hints, addrinfo** __restrict result) {
    // Looked up once, on the first call; C++ makes this static's initialisation thread-safe.
    static const auto real = realEntryPoint<decltype(&getaddrinfo)>("getaddrinfo");
    // A null name, as in a lookup for a service alone, passes through unchecked.
    if (name && !isNumericAddress(name)) {
        refuseLookup("getaddrinfo", quoted(name));
        return EAI_NONAME;
    }
    return real(name, service, hints, result);
}

hostent* gethostbyname(const char* name) {
    static const auto real = realEntryPoint<decltype(&gethostbyname)>("gethostbyname");
    if (name && !isNumericAddress(name)) {
        refuseLookup("gethostbyname", quoted(name));
        // The gethostbyname family reports errors through h_errno, not a return code.
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    return real(name);
}

hostent* gethostbyname2(const char* name, int family) {
    static const auto real = realEntryPoint<decltype(&gethostbyname2)>("gethostbyname2");
    if (name && !isNumericAddress(name)) {
        refuseLookup("gethostbyname2", quoted(name));
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    return real(name, family);
}

int gethostbyname_r(const char* __restrict name, hostent* __restrict entry, char* __restrict buffer,
                    size_t size, hostent** __restrict result, int* __restrict error) {
    static const auto real = realEntryPoint<decltype(&gethostbyname_r)>("gethostbyname_r");
    if (name && !isNumericAddress(name)) {
        refuseLookup("gethostbyname_r", quoted(name));
        *result = nullptr;
        *error = HOST_NOT_FOUND;
        // The reentrant forms signal failure by a null *result and the code in *error, and return
        // 0.
        return 0;
    }
    return real(name, entry, buffer, size, result, error);
}

int gethostbyname2_r(const char* __restrict name, int family, hostent* __restrict entry,
                     char* __restrict buffer, size_t size, hostent** __restrict result,
                     int* __restrict error) {
    static const auto real = realEntryPoint<decltype(&gethostbyname2_r)>("gethostbyname2_r");
    if (name && !isNumericAddress(name)) {
        refuseLookup("gethostbyname2_r", quoted(name));
        *result = nullptr;
        *error = HOST_NOT_FOUND;
        return 0;
    }
    return real(name, family, entry, buffer, size, result, error);
}

// Written out (NI_NUMERICHOST), or only the service: no lookup.
int getnameinfo(const sockaddr* __restrict address, socklen_t length, char* __restrict host,
                socklen_t hostSize, char* __restrict service, socklen_t serviceSize, int flags) {
    static const auto real = realEntryPoint<decltype(&getnameinfo)>("getnameinfo");
    // A null host buffer or a zero size asks only for the service; NI_NUMERICHOST asks for the
    // address as text. Neither needs the resolver.
    if (host && hostSize > 0 && !(flags & NI_NUMERICHOST)) {
        refuseLookup("getnameinfo", addressText(address));
        return EAI_NONAME;
    }
    return real(address, length, host, hostSize, service, serviceSize, flags);
}

hostent* gethostbyaddr(const void* address, socklen_t length, int family) {
    // Every call is refused, whatever the address, and the real function is never reached.
    refuseLookup("gethostbyaddr", addressText(family, address));
    (void)length;
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

int gethostbyaddr_r(const void* __restrict address, socklen_t length, int family,
                    hostent* __restrict entry, char* __restrict buffer, size_t size,
                    hostent** __restrict result, int* __restrict error) {
    refuseLookup("gethostbyaddr_r", addressText(family, address));
    (void)length;
    (void)entry;
    (void)buffer;
    (void)size;
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return 0;
}

} // extern "C"
