#pragma once
// The visibility walk: which 16-high sections of the chunk columns around the eye a view ray can reach. It starts
// in the eye's section and steps from section to section only across a face the ray could cross (the eye lies
// behind that face's plane, so the step leads away from it), into a section inside the view, and only between faces
// of a section that its open cells join. A section is walked once for every face it is entered by, so no entry
// that could lead a ray further is left out: every section a ray reaches without passing through an opaque cube is
// found, and what lies in the others cannot be seen. Main thread, once a frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/section_links.h"

class CCameraData;

namespace Multiverse {

class CSectionWalk {
public:
    // The columns of an n-by-n square whose first column has the chunk key (x0, z0); every column open until set.
    void Reset(int x0, int z0, int n);
    // Column (i, j) of the square; none for a column whose cells are not known (it hides nothing).
    void SetColumn(int i, int j, const SectionLinks* pLinks);
    void Walk(const CCameraData& camera);
    // The sections of column (i, j) the walk reached, bit s for section s.
    uint16_t Visible(int i, int j) const { return m_visible[static_cast<size_t>(j * m_n + i)]; }

private:
    struct Step {
        int i;
        int j;
        int section;
        int entry;  // the face it was entered by, or kInside
    };
    static constexpr int kInside = SectionLinks::kFaces;

    bool Joined(int i, int j, int section, int a, int b) const;
    void Enter(const CCameraData& camera, int i, int j, int section, int entry);

    int m_x0 = 0;
    int m_z0 = 0;
    int m_n = 0;
    std::vector<SectionLinks> m_links;
    std::vector<uint8_t> m_known;
    std::vector<uint16_t> m_visible;
    std::vector<uint8_t> m_entered;  // per section, the faces it was entered by
    std::vector<Step> m_queue;
};

}  // namespace Multiverse
