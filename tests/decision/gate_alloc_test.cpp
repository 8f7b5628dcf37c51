// Replaces the global allocation functions to count allocations, so it lives in an executable of
// its own. The replacements allocate with malloc and free with free, which keeps them consistent
// with each other under AddressSanitizer too.
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include <gtest/gtest.h>

#include "decision/detection_mode.h"
#include "decision/proximity_gate.h"

namespace {

std::atomic<long> allocations{0};

void* counted_allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted_allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted_allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace morvi {
namespace {

// Kept out of the optimiser's reach so that the allocation below really happens.
volatile int* escaped = nullptr;

TEST(ProximityGateAllocation, CounterSeesAllocations) {
    const long before = allocations.load();
    escaped = new int(1);
    EXPECT_GT(allocations.load(), before);
    delete escaped;
}

TEST(ProximityGateAllocation, UpdateNeverAllocates) {
    struct Sample {
        std::optional<double> distance;
        double step;
        std::optional<bool> visible;
        int count;
    };
    // Walks through every phase: approach, fire, uncertain, long loss, regain, hand gone,
    // release, gaps and ignored samples.
    const Sample script[] = {
        {0.4, 0.25, true, 1},      {0.1, 1.0 / 15, true, 60},      {std::nullopt, 0.25, true, 40},
        {0.1, 1.0 / 15, true, 15}, {std::nullopt, 0.25, false, 4}, {0.1, 1.0 / 15, true, 60},
        {0.5, 0.25, true, 4},      {-1.0, 2.0, std::nullopt, 3},   {0.1, 0.0, true, 2},
    };
    ProximityGate mouth;
    ProximityGate face = gate(DetectionMode::face, 0.3, std::nullopt, 0.0);
    int fired = 0;
    int phases = 0;
    double now = 100.0;

    const long before = allocations.load();
    for (const Sample& sample : script) {
        for (int i = 0; i < sample.count; ++i) {
            now += sample.step;
            fired += mouth.update(sample.distance, now, sample.visible);
            fired += face.update(sample.distance ? *sample.distance / 7.5 : sample.distance, now,
                                 sample.visible);
            phases |= 1 << mouth.phase();
        }
    }
    const long during = allocations.load() - before;

    EXPECT_EQ(during, 0);
    EXPECT_GE(fired, 2);
    EXPECT_EQ(phases, 0b111111) << "the script should reach every phase";
}

}  // namespace
}  // namespace morvi
