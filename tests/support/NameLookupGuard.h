#pragma once

// Every test program answers the resolver's entry points itself (getaddrinfo, gethostbyname and
// the like, getnameinfo, gethostbyaddr): a numeric address goes through, a host name or a reverse
// lookup fails at once, and fails the running test, naming what was looked up. The tests reach
// the sandbox on 127.0.0.1 only; a lookup would wait on the machine's resolver, and a busy one
// answers late or leaks.
namespace NameLookupGuard {

// The lookups refused while no test was running: main fails the run on any.
int refusedOutsideTests();

} // namespace NameLookupGuard
