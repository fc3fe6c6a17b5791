#include "engine/disease_table.h"

#include <atomic>

namespace hs {

namespace {

std::atomic<uint64_t> g_generation { 0 };

size_t textBytes(const std::string &s)
{
    // Short texts live inside the string object itself.
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

} // namespace

void DiseaseTable::assign(std::vector<TDisease> rows)
{
    m_rows = std::move(rows);
    m_index.build(m_rows);
    m_generation = ++g_generation;
}

void DiseaseTable::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_index.clear();
    m_generation = ++g_generation;
}

size_t DiseaseTable::memoryBytes() const
{
    size_t total = sizeof(*this) + m_rows.capacity() * sizeof(TDisease);
    for (const TDisease &d : m_rows) {
        for (const std::string *s : { &d.Name, &d.ORValue, &d.Weight, &d.SymIdStr,
                 &d.DifferentialDiagnosis, &d.CardinalSymptom, &d.Dep1, &d.Dep2, &d.Tre, &d.Pre,
                 &d.SymModIdStr, &d.HintContent, &d.NegativeSymIdStr, &d.DecWeightSymIdStr,
                 &d.MatchModFlagStr, &d.ModPreIdStr, &d.reference })
            total += textBytes(*s);
    }
    return total + m_index.memoryBytes() - sizeof(m_index);
}

} // namespace hs
