#include "hostlib/timeline.h"

namespace flichost {

namespace {

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

uint64_t saturatedSum(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// x x numerator / denominator in whole units, rounded to the nearest (halves up) or down,
// without the product passing 64 bits: x is split into whole denominators and a rest, whose
// product stays small while both factors are counts of units a second.
uint64_t scaled(uint64_t x, uint64_t numerator, uint64_t denominator, bool nearest)
{
    if (denominator == 0) return UINT64_MAX;
    const uint64_t whole = saturatedProduct(x / denominator, numerator);
    const uint64_t rest = x % denominator * numerator;
    return saturatedSum(whole, nearest ? (2 * rest + denominator) / (2 * denominator) : rest / denominator);
}

}  // namespace

Timeline::Timeline(uint64_t delay, uint64_t perSecond, uint32_t frames)
    : delay_(delay), perSecond_(perSecond == 0 ? 1 : perSecond), frames_(frames)
{
}

uint64_t Timeline::start(uint64_t k) const { return saturatedProduct(k, delay_); }

uint64_t Timeline::startIn(uint64_t k, const TimeUnit& unit) const { return scaled(start(k), unit.perSecond, perSecond_, true); }

uint64_t Timeline::frameAt(uint64_t time, const TimeUnit& unit) const
{
    // Whole own units first: floor(floor(a / b) / c) is floor(a / (b c)).
    return delay_ == 0 ? 0 : scaled(time, perSecond_, unit.perSecond, false) / delay_;
}

std::vector<FrameGroup> Timeline::groups(const TimeUnit& unit) const
{
    std::vector<FrameGroup> shown;
    forEachGroup(unit, [&](const FrameGroup& group) { shown.push_back(group); });
    return shown;
}

}  // namespace flichost
