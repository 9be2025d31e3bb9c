#include "SessionEndFixture.h"

using namespace sessionendtest;

namespace {

// The cases of the table over one write.
class SessionEndTable : public SessionEndTest, public ::testing::WithParamInterface<Write> {};

// Every case of the table over the write, on one sandbox and one application window: each case
// ends logged in again on the next sale's receipt form, and the next case starts from the main
// view.
TEST_P(SessionEndTable, EveryEndOverTheWriteShowsWhatRegisteredOnceThenTheLoginScreen) {
    bool first = true;
    for (const EndCase& c : endCases()) {
        if (c.write != GetParam())
            continue;
        SCOPED_TRACE(describe(c));
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        first = false;
        runCase(c);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, SessionEndTable, ::testing::ValuesIn(writesOfTheTable()),
                         [](const ::testing::TestParamInfo<Write>& write) {
                             return std::string(named(write.param));
                         });

} // namespace
