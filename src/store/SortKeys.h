#pragma once

#include "store/RowStore.h"

#include <vector>

struct SortPart
{
    int column;
    bool descending;
};

// Puts the rows of order (physical row numbers) into the order the parts ask for: empty values first,
// dates by value, texts by Chinese collation with numbers by value; rows that compare equal keep the
// order of their physical numbers.
void sortRowOrder(const RowStore &rows, std::vector<quint32> &order, const std::vector<SortPart> &parts,
                  const std::vector<bool> &isDateColumn);
