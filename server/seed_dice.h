#pragma once

#include <cstdint>

namespace localapi {

// A small fixed-seed generator for the seeds: the same data every time.
class Dice
{
public:
    explicit Dice(std::uint64_t seed)
        : m_state(seed)
    { }
    double unit()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) / double(1ULL << 53);
    }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int whole(int low, int high) { return low + int(unit() * (high - low + 1)) % (high - low + 1); }

private:
    std::uint64_t m_state;
};

} // namespace localapi
