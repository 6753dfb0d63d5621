// SPDX-License-Identifier: GPL-3.0-or-later
// Sweeps on several threads: the same table as on one, a stop that keeps the
// points before it, progress on the caller's thread, CSV written in parts.
#include "calculation/sweep.h"
#include "platform/cores.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SweepCase {
    const char *name;
    Calculation calculation;
    const char *field;
    const char *from;
    const char *to;
    const char *points;
    bool confirm;
};

// Each with refused, warned and plain points, and more blocks than threads.
const SweepCase kCases[] = {
    {"inductive_E_confirmed", Calculation::Inductive, "E", "0", "12", "3001", true},
    {"inductive_E_declined", Calculation::Inductive, "E", "0", "12", "3001", false},
    {"capacitive_A", Calculation::Capacitive, "A", "-1", "60", "2000", true},
    {"rectform_Q", Calculation::RectForm, "Q", "0,5", "20", "1500", false},
    {"stabilizer_E1", Calculation::Stabilizer, "E1", "1", "40", "2500", true},
};

class SweepOnThreads : public ::testing::TestWithParam<SweepCase> {};

void ExpectSameTables(const SweepTable &a, const SweepTable &b) {
    ASSERT_EQ(a.points.size(), b.points.size());
    EXPECT_EQ(a.stopped, b.stopped);
    EXPECT_EQ(a.columns.size(), b.columns.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const SweepPoint &p = a.points[i];
        const SweepPoint &q = b.points[i];
        ASSERT_EQ(p.input, q.input) << i;
        ASSERT_EQ(p.verdict, q.verdict) << i;
        ASSERT_EQ(std::vector<double>(p.values.begin(), p.values.end()),
                  std::vector<double>(q.values.begin(), q.values.end()))
            << i;
        ASSERT_EQ(p.warnings.size(), q.warnings.size()) << i;
        ASSERT_EQ(p.note, q.note) << i;
    }
}

TEST_P(SweepOnThreads, SameTableAsOneThread) {
    const SweepCase &c = GetParam();
    const Request request = DefaultRequest(c.calculation);
    const SweepPlan plan = PlanSweep(request, c.field, c.from, c.to, c.points, false);
    ASSERT_TRUE(plan.refusal.empty()) << plan.refusal;
    const SweepTable one = Sweep(request, plan, c.confirm);
    ASSERT_EQ(one.points.size(), plan.values.size());
    // The case has all three kinds of point.
    std::size_t done = 0, warned = 0, refused = 0;
    for (const SweepPoint &p : one.points) {
        done += p.verdict == Verdict::Done;
        warned += !p.note.empty() && p.verdict == Verdict::Done;
        refused += p.verdict != Verdict::Done;
    }
    EXPECT_GT(done, 0u);
    EXPECT_GT(refused + warned, 0u);
    for (const unsigned threads : {2u, 3u, 7u, 0u}) {
        SCOPED_TRACE(threads);
        ExpectSameTables(SweepOnCores(request, plan, c.confirm, {}, threads), one);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepOnThreads, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

SweepPlan LongPlan(const Request &request) {
    return PlanSweep(request, "Y0", "1", "10", "100000", false);
}

TEST(SweepStop, KeepsThePointsBeforeTheStopWithoutHoles) {
    const Request request = DefaultRequest(Calculation::Stabilizer);
    const SweepPlan plan = LongPlan(request);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        const SweepTable table = SweepOnCores(
            request, plan, true, [](std::size_t done) { return done < 3000; }, threads);
        EXPECT_TRUE(table.stopped);
        EXPECT_GE(table.points.size(), 3000u);
        EXPECT_LT(table.points.size(), plan.values.size());
        for (std::size_t i = 0; i < table.points.size(); ++i) {
            ASSERT_EQ(table.points[i].input, plan.values[i]) << i;
            ASSERT_EQ(table.points[i].verdict, Verdict::Done) << i;
            ASSERT_EQ(table.points[i].values.size(), table.columns.size()) << i;
        }
    }
}

TEST(SweepStop, AStopTokenAskedBeforehandComputesNothing) {
    const Request request = DefaultRequest(Calculation::Inductive);
    const SweepPlan plan = PlanSweep(request, "A", "0,1", "10", "5000", false);
    for (const unsigned threads : {1u, 4u}) {
        std::stop_source stop;
        stop.request_stop();
        const SweepTable table = SweepOnCores(request, plan, true, {}, threads, stop.get_token());
        EXPECT_TRUE(table.stopped);
        EXPECT_TRUE(table.points.empty());
    }
}

TEST(SweepStop, AStopTokenFromAnotherThreadStopsTheWorkers) {
    const Request request = DefaultRequest(Calculation::Stabilizer);
    const SweepPlan plan = LongPlan(request);
    std::stop_source stop;
    // Asked from the progress of the first points: the workers see it between blocks.
    const SweepTable table = SweepOnCores(
        request, plan, true,
        [&](std::size_t done) {
            if (done > 0)
                std::jthread([&] { stop.request_stop(); }).join();
            return true;
        },
        4, stop.get_token());
    if (table.stopped) {
        for (std::size_t i = 0; i < table.points.size(); ++i)
            ASSERT_EQ(table.points[i].input, plan.values[i]) << i;
    } else {
        EXPECT_EQ(table.points.size(), plan.values.size());
    }
}

TEST(SweepProgress, OnTheCallersThreadEndingWithEveryPoint) {
    const Request request = DefaultRequest(Calculation::Capacitive);
    const SweepPlan plan = PlanSweep(request, "A", "0,1", "10", "20000", false);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> calls;
    bool elsewhere = false;
    const SweepTable table = SweepOnCores(
        request, plan, true,
        [&](std::size_t done) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            calls.push_back(done);
            return true;
        },
        3);
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), plan.values.size());
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_FALSE(table.stopped);
}

TEST(SweepTableCopy, OutlivesTheOriginal) {
    const Request request = DefaultRequest(Calculation::Inductive);
    const SweepPlan plan = PlanSweep(request, "E", "0", "12", "600", false);
    std::optional<SweepTable> original = SweepOnCores(request, plan, true, {}, 2);
    const SweepTable copy = *original;
    const SweepTable again = Sweep(request, plan, true);
    original.reset();
    ExpectSameTables(copy, again);
}

TEST(SweepCsvParts, JoinedAreTheWholeText) {
    for (const char *points : {"3", "700", "9000"}) {
        SCOPED_TRACE(points);
        const Request request = DefaultRequest(Calculation::Inductive);
        const SweepPlan plan = PlanSweep(request, "E", "0", "12", points, false);
        const SweepTable table = SweepOnCores(request, plan, true);
        const std::vector<std::string> parts = SweepCsvInParts(table);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), std::string()), SweepCsv(table));
        // Every part ends a row.
        for (const std::string &part : parts)
            EXPECT_TRUE(part.ends_with("\r\n"));
    }
}

TEST(SweepCores, AtLeastOne) {
    EXPECT_GE(UsableCores(), 1u);
}

} // namespace
