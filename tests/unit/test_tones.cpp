// The tone queue on a bell: tones that pile up collapse into the one that
// sounds, so a storm of beeps rings once and costs no waiting; tones far
// enough apart ring one each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/tones.h"

namespace {

constexpr long long beepLength = 27;  // beep(700, 0.5), as the editor refuses a key

struct ToneCase {
    const char* name;
    std::vector<long long> beeps;  // the moments (ms) the program beeps, in order
    std::vector<long long> rings;  // the moments the bell rings
    long long playedOutBy;         // when the queue is empty again
};

const ToneCase toneCases[] = {
    {"one beep rings at once", {0}, {0}, 27},
    {"beeps a tone apart ring each", {0, 27, 60}, {0, 27, 60}, 87},
    {"a beep while one sounds joins it", {0, 10, 26}, {0}, 27},
    {"a storm of refused keys rings once", std::vector<long long>(5000, 5), {5}, 32},
    {"a storm then a pause then a beep", {0, 1, 2, 3, 100}, {0, 100}, 127},
};

void PrintTo(const ToneCase& c, std::ostream* out) { *out << c.name; }

class ToneQueueTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneQueueTest, RingsAndPlaysOut) {
    const ToneCase& c = GetParam();
    ToneQueue queue;
    std::vector<long long> rings;
    // The system side: due tones ring before each beep is queued and after it.
    auto service = [&](long long now) {
        while (startNextDueTone(queue, now)) rings.push_back(now);
    };
    for (long long now : c.beeps) {
        service(now);
        // The queue never fills, so beep never has to wait for room.
        ASSERT_LT(queue.count, toneQueueCapacity);
        queueTone(queue, now, beepLength);
        service(now);
    }
    EXPECT_EQ(rings, c.rings);
    long long last = c.beeps.back();
    EXPECT_EQ(millisecondsUntilNextTone(queue, last), static_cast<int>(c.playedOutBy - last));
    service(c.playedOutBy);
    EXPECT_EQ(queue.count, 0);
    EXPECT_EQ(millisecondsUntilNextTone(queue, c.playedOutBy), -1);
}

INSTANTIATE_TEST_SUITE_P(Bell, ToneQueueTest, ::testing::ValuesIn(toneCases));

TEST(ToneQueue, JoiningSaysSo) {
    ToneQueue queue;
    EXPECT_TRUE(queueTone(queue, 0, beepLength));
    EXPECT_FALSE(queueTone(queue, 26, beepLength));
    EXPECT_TRUE(queueTone(queue, 27, beepLength));
}

TEST(ToneQueue, LengthsInClockTicks) {
    EXPECT_EQ(toneLengthMilliseconds(0.5), beepLength);  // 16 fast ticks
    EXPECT_EQ(toneLengthMilliseconds(0.0001), 2);        // at least one fast tick
    EXPECT_EQ(toneLengthMilliseconds(1), 55);            // one clock tick
}

}  // namespace
