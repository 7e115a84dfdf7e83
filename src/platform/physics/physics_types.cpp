/*
 * Reads heights and overall size from a grid of samples. Positions are divided by the cell size to
 * reach grid units, and sample values are scaled by cell_size.y.
 */
#include "platform/physics/physics_types.h"

#include <algorithm>
#include <cmath>

namespace engine {

float HeightField::height_at(float x, float z) const {
  // Too few samples for the stated grid counts as height 0 rather than reading past the end.
  if (columns < 1 || rows < 1 || heights.size() < static_cast<size_t>(columns) * static_cast<size_t>(rows))
    return 0;
  // Points outside the grid take the height of the nearest edge.
  const float gx = std::clamp(x / cell_size.x, 0.f, static_cast<float>(columns - 1));
  const float gz = std::clamp(z / cell_size.z, 0.f, static_cast<float>(rows - 1));
  // Stops one short of the last sample so ix + 1 stays in range: with 5 columns, gx = 4 gives ix =
  // 3 and fx = 1.
  const int ix = std::min(static_cast<int>(gx), std::max(columns - 2, 0));
  const int iz = std::min(static_cast<int>(gz), std::max(rows - 2, 0));
  if (columns < 2 || rows < 2) return sample(ix, iz) * cell_size.y;
  const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
  const float h00 = sample(ix, iz), h10 = sample(ix + 1, iz), h01 = sample(ix, iz + 1),
              h11 = sample(ix + 1, iz + 1);
  // Each cell is split along the diagonal from (x, z + 1) to (x + 1, z), as the collision shape is.
  const float h = fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                               : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
  return h * cell_size.y;
}

// The y part is the spread between lowest and highest sample, so a flat field gives 0 at any
// height. Five columns 2 wide span 8.
Vec3 HeightField::extent() const {
  float lo = 0, hi = 0;
  if (!heights.empty()) {
    const auto [a, b] = std::minmax_element(heights.begin(), heights.end());
    lo = *a;
    hi = *b;
  }
  return {cell_size.x * static_cast<float>(std::max(columns - 1, 0)), (hi - lo) * cell_size.y,
          cell_size.z * static_cast<float>(std::max(rows - 1, 0))};
}

std::shared_ptr<HeightField> HeightField::flat(int columns, int rows, Vec3 cell_size, float height) {
  auto h = std::make_shared<HeightField>();
  h->columns = columns;
  h->rows = rows;
  h->cell_size = cell_size;
  // Negative counts give no samples.
  h->heights.assign(static_cast<size_t>(std::max(columns, 0)) * static_cast<size_t>(std::max(rows, 0)),
                    height);
  return h;
}

}  // namespace engine
