/*
 * Checks the start and end routines of units, and a yield helper that passes on few of its calls.
 * Both work through process-wide state, so each test clears up what it has set.
 */
#include "platform/system/globals.h"
#include "platform/system/units.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(Units, InitialiseOnceAndFinaliseInReverseOrder)
{
    lx::ResetUnitsForTests();
    QStringList seen;
    // The second round registers the same names again and must add nothing to the list.
    for (int round = 0; round < 2; ++round) {
        lx::InitUnit(
            "a", [&] { seen << QStringLiteral("init a"); },
            [&] { seen << QStringLiteral("final a"); });
        lx::InitUnit(
            "b", [&] { seen << QStringLiteral("init b"); },
            [&] { seen << QStringLiteral("final b"); });
    }
    lx::FinaliseUnits();
    lx::FinaliseUnits();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("init a"), QStringLiteral("init b"),
                                 QStringLiteral("final b"), QStringLiteral("final a")}));
    lx::ResetUnitsForTests();
}

TEST(Units, ThrottledYieldCallsTheYieldRoutineRarely)
{
    int calls = 0;
    Global_YieldProcessProc = [&] { ++calls; };
    ThrottledYield yield(1000);
    for (int i = 0; i < 100000; ++i)
        yield();
    // The routine refers to a local counter, so it must be removed before the test returns.
    Global_YieldProcessProc = nullptr;
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);
}
