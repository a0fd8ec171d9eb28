#include "world/section_walk.h"

#include <cmath>

#include "graphics/camera_data.h"
#include "world/view_box.h"

namespace Multiverse {

namespace {

constexpr int kSections = SectionLinks::kSections;
constexpr float kSide = 16.0f;
// How far past a face's plane the eye may be and still step across it: rounding must never cost a section.
constexpr float kPlaneMargin = 1.0f / 64.0f;

constexpr int kOpposite[SectionLinks::kFaces] = {1, 0, 3, 2, 5, 4};
// The entry bit of a walk that starts inside a section (after the six faces' bits).
constexpr uint8_t kEnteredInside = 0x40;

}  // namespace

void CSectionWalk::Reset(int x0, int z0, int n)
{
    m_x0 = x0;
    m_z0 = z0;
    m_n = n;
    const size_t columns = static_cast<size_t>(n) * static_cast<size_t>(n);
    m_links.assign(columns, SectionLinks{});
    m_known.assign(columns, 0);
    m_visible.assign(columns, 0);
    m_entered.assign(columns * kSections, 0);
}

void CSectionWalk::SetColumn(int i, int j, const SectionLinks* pLinks)
{
    const size_t column = static_cast<size_t>(j * m_n + i);
    m_known[column] = pLinks != nullptr ? 1 : 0;
    if (pLinks != nullptr) {
        m_links[column] = *pLinks;
    }
}

bool CSectionWalk::Joined(int i, int j, int section, int a, int b) const
{
    const size_t column = static_cast<size_t>(j * m_n + i);
    return m_known[column] == 0 || m_links[column].Joined(section, a, b);
}

void CSectionWalk::Enter(const CCameraData& camera, int i, int j, int section, int entry)
{
    if (i < 0 || j < 0 || i >= m_n || j >= m_n || section < 0 || section >= kSections) {
        return;
    }
    const float boxMin[3] = {static_cast<float>(m_x0 + i) * kSide, static_cast<float>(section) * kSide,
                             static_cast<float>(m_z0 + j) * kSide};
    const float boxMax[3] = {boxMin[0] + kSide, boxMin[1] + kSide, boxMin[2] + kSide};
    if (!BoxInView(camera.m_planes, boxMin, boxMax)) {
        return;
    }
    uint8_t& entered = m_entered[static_cast<size_t>((j * m_n + i) * kSections + section)];
    const uint8_t bit = static_cast<uint8_t>(entry == kInside ? kEnteredInside : 1u << entry);
    if ((entered & bit) != 0) {
        return;
    }
    entered |= bit;
    m_queue.push_back(Step{i, j, section, entry});
}

void CSectionWalk::Walk(const CCameraData& camera)
{
    const float eye[3] = {camera.m_position.x, camera.m_position.y, camera.m_position.z};
    const int ei = static_cast<int>(std::floor(eye[0] / kSide)) - m_x0;
    const int ej = static_cast<int>(std::floor(eye[2] / kSide)) - m_z0;
    const int es = static_cast<int>(std::floor(eye[1] / kSide));
    m_queue.clear();
    if (ei < 0 || ej < 0 || ei >= m_n || ej >= m_n) {
        // An eye outside the square sees it from outside: nothing is left out.
        std::fill(m_visible.begin(), m_visible.end(), static_cast<uint16_t>(0xFFFF));
        return;
    }
    if (es >= 0 && es < kSections) {
        // The eye's own section, in view or not: an eye on its edge looking away from it (a player at a column's
        // corner) has it wholly behind the near plane, and every section he sees is reached from it.
        m_entered[static_cast<size_t>((ej * m_n + ei) * kSections + es)] |= kEnteredInside;
        m_queue.push_back(Step{ei, ej, es, kInside});
    } else {
        // Above or below the world, rays enter the columns through their top or bottom sections.
        const bool above = es >= kSections;
        for (int j = 0; j < m_n; ++j) {
            for (int i = 0; i < m_n; ++i) {
                Enter(camera, i, j, above ? kSections - 1 : 0, above ? 3 : 2);
            }
        }
    }
    for (size_t next = 0; next < m_queue.size(); ++next) {
        const Step step = m_queue[next];
        m_visible[static_cast<size_t>(step.j * m_n + step.i)] |= static_cast<uint16_t>(1u << step.section);
        const float low[3] = {static_cast<float>(m_x0 + step.i) * kSide, static_cast<float>(step.section) * kSide,
                              static_cast<float>(m_z0 + step.j) * kSide};
        for (int face = 0; face < SectionLinks::kFaces; ++face) {
            if (face == step.entry) {
                continue;
            }
            // A ray leaves across a face only when the eye lies on this side of its plane.
            const int axis = face / 2;
            const bool positive = (face & 1) != 0;
            const float plane = low[axis] + (positive ? kSide : 0.0f);
            if (positive ? eye[axis] > plane + kPlaneMargin : eye[axis] < plane - kPlaneMargin) {
                continue;
            }
            if (step.entry != kInside && !Joined(step.i, step.j, step.section, step.entry, face)) {
                continue;
            }
            const int di = axis == 0 ? (positive ? 1 : -1) : 0;
            const int ds = axis == 1 ? (positive ? 1 : -1) : 0;
            const int dj = axis == 2 ? (positive ? 1 : -1) : 0;
            Enter(camera, step.i + di, step.j + dj, step.section + ds, kOpposite[face]);
        }
    }
}

}  // namespace Multiverse
