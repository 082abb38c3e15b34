// The current report of the shared state, and captures through it.
#include "report/current.hpp"
#include "report/report.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

class ReportCurrent : public ::testing::Test {
  protected:
    TempDir m_data;
    AppState m_state;
    // Reports live under the folder that report::reports_root derives from the fixture's temporary
    // data directory, and each test starts from a default AppState.
    fs::path root() const { return report::reports_root(m_data.path()); }
};

TEST_F(ReportCurrent, TheRecordedRunElseTheNewestFolder) {
    EXPECT_EQ(report::current_report(m_state, root()), std::nullopt);
    const auto missing = report::report_dir(m_state, root(), std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no report yet: start the game in debug mode first");

    const fs::path older = *report::create(root(), "20240101-000000");
    // The same stamp twice gives a second folder with a -2 suffix. That folder, not the first, is
    // the newest, and with no session it is not live.
    const fs::path newer = *report::create(root(), "20240101-000000");
    auto current = report::current_report(m_state, root());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->folder, newer);
    EXPECT_FALSE(current->live);

    m_state.game.assume_ended(std::nullopt, ReportSession{older, true});
    // A recorded session's folder wins over the newest one on disk.
    EXPECT_EQ(report::report_dir(m_state, root(), std::nullopt)->folder, older);
    // By id, a folder is live only when it is the running session's.
    m_state.game.assume_ended(std::nullopt, ReportSession{root() / "20240101-000000", true});
    EXPECT_TRUE(report::report_dir(m_state, root(), "20240101-000000")->live);
    EXPECT_FALSE(report::report_dir(m_state, root(), "20240101-000000-2")->live);
    // An id holding a path part is refused, and the error quotes the id.
    const auto bad = report::report_dir(m_state, root(), "../20240101-000000");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), R"(no report "../20240101-000000")");
}

TEST_F(ReportCurrent, CaptureOnlyWhileTheDebugGameRuns) {
    const fs::path folder = *report::create(root(), "20240101-000000");
    const std::string refused = "the game was not started in debug mode";
    EXPECT_EQ(report::report_capture(m_state).error(), refused); // a report on disk is not enough

    m_state.game.assume_ended(std::nullopt, ReportSession{folder, true});
    EXPECT_EQ(report::report_capture(m_state).error(), refused); // no game recorded
    m_state.game.assume_running(4242, ReportSession{folder, false});
    EXPECT_EQ(report::report_capture(m_state).error(), refused); // the run has ended
    EXPECT_FALSE(fs::exists(folder / ".dump-now"));

    // Only this combination, a running game with a session whose second value is true, gets a
    // capture. It reports the folder live, a trigger pending and one capture counted.
    m_state.game.assume_running(4242, ReportSession{folder, true});
    const auto info = report::report_capture(m_state);
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->live);
    EXPECT_TRUE(info->pending);
    EXPECT_EQ(info->captures, 1u);

    fs::remove_all(folder);
    const auto gone = report::report_capture(m_state);
    ASSERT_FALSE(gone);
    // With the folder gone, the error is the same one report::capture gives for a missing folder.
    EXPECT_EQ(gone.error(), folder.string() + ": No such file or directory");
}
