// The driver's own promise: a key that Readline reads goes to the shell only once Readline
// holds the terminal again. Sent while a line still runs, the terminal's line mode would take
// Ctrl-D for itself and hand Readline a NUL, and the shell would never end.
#include "terminal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

const char *const kCtrlD = "\x04";

// The program has started, so its line is no longer Readline's: the key waits for the prompt.
TEST(Driver, AKeyForReadlineWaitsForThePromptAfterTheLine)
{
    ptyt::Session s;
    ASSERT_TRUE(s.expect(s.prompt()));
    s.send("sh -c 'echo started; sleep 0.3; exit 3'\r");
    ASSERT_TRUE(s.expect("\nstarted"));
    EXPECT_TRUE(s.send(kCtrlD));
    EXPECT_EQ(s.wait_exit(), 3);
}

// Ctrl-D at a document's "> " hands the line over as Enter does: the next key waits too.
TEST(Driver, AKeyAfterCtrlDEndedADocumentWaitsForThePrompt)
{
    ptyt::Session s;
    ASSERT_TRUE(s.expect(s.prompt()));
    s.send("sh -c 'echo started; sleep 0.3; exit 4' << E\r");
    ASSERT_TRUE(s.expect("\n> "));
    s.send(kCtrlD);
    ASSERT_TRUE(s.expect("started\r\n"));
    EXPECT_TRUE(s.send(kCtrlD));
    EXPECT_EQ(s.wait_exit(), 4);
}

// A prompt that never comes: the key is not sent, and the test fails with the report.
TEST(Driver, AKeyWithoutItsPromptIsRefused)
{
    ptyt::Session s;
    ASSERT_TRUE(s.expect(s.prompt()));
    s.send("exit 5\r");
    bool sent = true;
    EXPECT_NONFATAL_FAILURE(sent = s.send(kCtrlD), "the terminal closed after the last line");
    EXPECT_FALSE(sent);
    EXPECT_EQ(s.wait_exit(), 5);
}

} // namespace
