#pragma once

#include "engine/compiled_rules.h"
#include "engine/tdisease.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hs {

// The syndrome array (DiseaseStuc with its size MaxId): the only input of the
// scoring. assign() compiles the rule strings once; the array is read-only
// afterwards.
class DiseaseTable
{
public:
    DiseaseTable() = default;

    void assign(std::vector<TDisease> rows);
    void clear();

    // Number of records; 0 = not loaded.
    int MaxId() const { return static_cast<int>(m_rows.size()); }
    const std::vector<TDisease> &DiseaseStuc() const { return m_rows; }
    const TDisease &operator[](int index) const { return m_rows[static_cast<size_t>(index)]; }

    // Faults found in the rule strings when the table was compiled, in row order.
    const std::vector<rules::RuleDefect> &defects() const { return m_index.defects(); }

    const rules::RuleIndex &index() const { return m_index; }
    // Changes with every assign()/clear(); lets per-thread scratch space follow.
    uint64_t generation() const { return m_generation; }

    // Bytes held by the records and the compiled rules.
    size_t memoryBytes() const;
    size_t compiledBytes() const { return m_index.memoryBytes(); }

private:
    std::vector<TDisease> m_rows;
    rules::RuleIndex m_index;
    uint64_t m_generation = 0;
};

} // namespace hs
