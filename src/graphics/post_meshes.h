#pragma once
// The meshes the effects draw with: the unit cube of the block-break effect (24 positions, four per face, two
// triangles (0, 1, 2) and (0, 2, 3) per face, counter-clockwise seen from outside) and the unit icosahedron of the
// source-signal spheres (12 positions, 20 triangles). Main thread.

#include "graphics/mesh_data.h"

namespace Graphics {

void BuildUnitCube(CMeshData& mesh);
void BuildUnitIcosahedron(CMeshData& mesh);

}  // namespace Graphics
