/*
 * Tests how the runner's wake-ups are cleared and registered, against a fake notification queue
 * and a fake wake alarm. A test seeds entries and failure switches in the state behind
 * fake::Current(), calls ClearOwnNotifications or RegisterWakeUp, and then checks the result code,
 * the entries left and the call strings the fake recorded. Tests that loop over cases call
 * fake::Reset() for each one, since entries, switches and calls would otherwise carry over.
 * PlannedTime is shared state outside the fake: it has to be set before RegisterWakeUp runs and
 * decides whether anything is registered.
 */
#include "runner_fixture.h"

#include <algorithm>

namespace {

// Handles come back in queue order, so comparing the result with a list also checks that the
// survivors kept their order.
std::vector<long> Remaining() {
    std::vector<long> handles;
    for (const fake::Entry& e : fake::Current().entries)
        handles.push_back(e.handle);
    return handles;
}

// Compares the whole recorded string, arguments included: looking for "clear 1" is not satisfied
// by "clear 10".
bool Called(const std::string& call) {
    const auto& calls = fake::Current().calls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(RunnerTest, ClearRemovesEveryEntryOfTheRunnersPathAndNothingElse) {
    const long own = fake::Add(RunnerPath).handle;
    const long ownOtherCase =
        fake::Add(u"\\PROGRAM FILES\\quillmoor\\TIDEWAKE\\tidewake.EXE").handle;
    const long ownOtherArguments = fake::Add(RunnerPath, u"update").handle;
    const long other = fake::Add(u"\\Windows\\calendar.exe").handle;
    const long longer = fake::Add(std::u16string(RunnerPath) + u"x").handle;
    // This reference and the two like it are read again after further entries were added, so the
    // container behind entries must keep references valid while it grows.
    fake::Entry& noTrigger = fake::Add(RunnerPath);
    noTrigger.hasTrigger = false;
    fake::Entry& noApplication = fake::Add(RunnerPath);
    noApplication.hasApplication = false;
    fake::Entry& tooBig = fake::Add(RunnerPath);
    tooBig.padding = 9000; // its information does not fit the 8192-byte buffer
    const long unfetchable = fake::Add(RunnerPath).handle;
    // The entry has the runner's path, but a failed fetch means the path can't be compared, and an
    // entry that can't be identified must stay.
    fake::Current().failGet.insert(unfetchable);
    // Listed in the order they were added, because Remaining() keeps that order.
    const std::vector<long> survivors = {
        other, longer, noTrigger.handle, noApplication.handle, tooBig.handle, unfetchable};

    EXPECT_EQ(ClearOwnNotifications(RunnerPath), S_OK);

    EXPECT_EQ(Remaining(), survivors);
    for (long h : {own, ownOtherCase, ownOtherArguments})
        EXPECT_TRUE(Called("clear " + std::to_string(h))) << h;
    // One zero-filled buffer of 8192 bytes, handed whole to every fetch, and given back.
    EXPECT_TRUE(Called("alloc 8192"));
    EXPECT_TRUE(Called("list 255"));
    EXPECT_TRUE(Called("get " + std::to_string(own) + " 8192"));
    EXPECT_EQ(fake::Current().liveAllocations, 0);
}

TEST_F(RunnerTest, ClearFailures) {
    struct Case {
        const char* name;
        bool failAlloc, failList, failOneClear;
        HRESULT expected;
        std::size_t entriesLeft;
    };
    const Case cases[] = {
        {"no working buffer: E_OUTOFMEMORY, nothing listed or cleared", true, false, false,
         E_OUTOFMEMORY, 3},
        {"listing fails: E_FAIL, nothing cleared, buffer freed", false, true, false, E_FAIL, 3},
        {"one entry refuses to be cleared: the others go all the same, result S_OK", false, false,
         true, S_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        // Three entries that would all be cleared make the count left telling: 3 means nothing was
        // touched, 1 means only the refused entry stayed.
        const long first = fake::Add(RunnerPath).handle;
        fake::Add(RunnerPath);
        fake::Add(RunnerPath);
        fake::Current().failAlloc = c.failAlloc;
        fake::Current().failList = c.failList;
        if (c.failOneClear) fake::Current().failClear.insert(first);

        EXPECT_EQ(ClearOwnNotifications(RunnerPath), c.expected);
        EXPECT_EQ(fake::Current().entries.size(), c.entriesLeft);
        EXPECT_EQ(fake::Current().liveAllocations, 0);
        EXPECT_EQ(Called("list 255"), !c.failAlloc);
    }
}

TEST_F(RunnerTest, ManyOtherEntriesSurviveAndOnlyTheFirst255AreLooked) {
    // 300 entries exceed the 255 handles asked for in one listing, so 255 fetches are expected and
    // the other 45 entries are never looked at.
    for (int i = 0; i < 300; ++i)
        fake::Add(u"\\Windows\\other.exe");
    EXPECT_EQ(ClearOwnNotifications(RunnerPath), S_OK);
    EXPECT_EQ(fake::Current().entries.size(), 300u);
    EXPECT_EQ(std::count_if(fake::Current().calls.begin(), fake::Current().calls.end(),
                            [](const std::string& c) { return c.starts_with("get "); }),
              255);
}

TEST_F(RunnerTest, RegisterWakeUp) {
    // Nothing planned: nothing registered, and that is no failure.
    EXPECT_EQ(RegisterWakeUp(RunnerPath, TideCallVerb), S_OK);
    EXPECT_TRUE(fake::Current().entries.empty());
    EXPECT_FALSE(Called("set"));

    // A planned run is registered for its minute, seconds set to 0.
    PlannedTime = {2026, 12, 0, 18, 7, 45, 33, 0};
    EXPECT_EQ(RegisterWakeUp(RunnerPath, TideCallVerb), S_OK);
    ASSERT_EQ(fake::Current().entries.size(), 1u);
    const fake::Entry& e = fake::Current().entries[0];
    EXPECT_EQ(e.application, RunnerPath);
    EXPECT_EQ(e.arguments, u"tidecall");
    EXPECT_EQ(e.type, 2u);
    EXPECT_EQ(Show(e.start), "2026-12-18 07:45");
    EXPECT_EQ(e.start.wSecond, 0);
    EXPECT_EQ(e.start.wMilliseconds, 0);
    EXPECT_EQ(e.start.wDayOfWeek, 0);
    EXPECT_EQ(fake::Current().registeredSizes, std::vector<DWORD>{52});
    EXPECT_EQ(fake::Current().closedHandles, 1);

    // Refused: E_FAIL and nothing registered.
    fake::Reset();
    // PlannedTime still holds the run set above. Without it the answer would be S_OK, as in the
    // first part, and the refusal would not be tested.
    fake::Current().failRegister = true;
    EXPECT_EQ(RegisterWakeUp(RunnerPath, TideCallVerb), E_FAIL);
    EXPECT_TRUE(fake::Current().entries.empty());
}

// The wake alarm goes with the at job whatever becomes of the queue, so no alarm outlives the
// wake-up it was armed for.
TEST_F(RunnerTest, ClearRemovesTheWakeAlarmEvenWhenTheQueueFails) {
    struct Case {
        const char* name;
        bool failAlloc, failList;
    };
    const Case cases[] = {
        {"the queue is cleared", false, false},
        {"no working buffer", true, false},
        {"the queue cannot be listed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::Current().alarmStands = true;
        fake::Current().failAlloc = c.failAlloc;
        fake::Current().failList = c.failList;
        // The result is ignored here, since ClearFailures checks the codes; this test is about the
        // alarm only.
        ClearOwnNotifications(RunnerPath);
        EXPECT_FALSE(fake::Current().alarmStands);
        EXPECT_TRUE(Called("disarm"));
    }
}

TEST_F(RunnerTest, RegisterArmsTheWakeAlarmForThePlannedMinuteOnlyBesideAnAtJob) {
    struct Case {
        const char* name;
        bool planned, failRegister;
        WakeAlarmState alarm;
        HRESULT expected;
        bool armed;
    };
    const Case cases[] = {
        {"a planned run: the alarm is armed for its minute", true, false, WakeAlarmState::Ready,
         S_OK, true},
        {"an alarm the system refuses costs nothing: the at job stands, S_OK", true, false,
         WakeAlarmState::SystemdTooOld, S_OK, true},
        {"nothing planned: no alarm", false, false, WakeAlarmState::Ready, S_OK, false},
        {"the at job is refused: no alarm wakes the machine for nothing", true, true,
         WakeAlarmState::Ready, E_FAIL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::Current().failRegister = c.failRegister;
        fake::Current().alarmAnswer = c.alarm;
        // The planned time is reset separately from the fake, so that the unplanned case does not
        // inherit the run of the case before it.
        ResetPlannedTime();
        if (c.planned) PlannedTime = {2026, 12, 5, 18, 7, 45, 33, 0};

        EXPECT_EQ(RegisterWakeUp(RunnerPath, TideCallVerb), c.expected);
        EXPECT_EQ(fake::Current().entries.size(), c.planned && !c.failRegister ? 1u : 0u);
        ASSERT_EQ(fake::Current().armed.size(), c.armed ? 1u : 0u);
        // With nothing armed the list is empty, and reading armed[0] below would be out of range.
        if (!c.armed) continue;
        EXPECT_EQ(Show(fake::Current().armed[0]), "2026-12-18 07:45");
        // Armed after the at job, never instead of it.
        const auto& calls = fake::Current().calls;
        // A missing "set" would be found at end(), which is before nothing, so the comparison also
        // fails when the at job was never registered.
        EXPECT_LT(std::find(calls.begin(), calls.end(), "set"),
                  std::find(calls.begin(), calls.end(), "arm"));
    }
}

} // namespace
