#pragma once
// Cells of the prompt response-time map that have no value take the mean of the nearest ring
// of cells that have one. A ring of distance d around a cell is the square of cells d steps away
// in both directions (Chebyshev distance), cut at the grid's border.

#include <cstdint>
#include <vector>

namespace bv {

// `cells` is rows × cols, row by row. A cell is filled when it holds exactly 0; only cells above
// 0 count as measured (a negative or NaN cell is neither filled nor used). Cells without any
// measured cell in the grid stay 0. Time and memory are linear in the number of cells.
void FillEmptyCells(std::vector<float>& cells, int64_t rows, int64_t cols);

}  // namespace bv
