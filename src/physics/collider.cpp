/*
 * Decides whether two convex colliders overlap, and gives the swept capsule and the box the
 * support points that test runs on. GJKIntersect subtracts the two shapes' farthest points along a
 * direction and builds a simplex of up to four such differences around the origin. The triangle
 * and tetrahedron rules cut the simplex back to the part facing the origin and set the next
 * direction, both through their reference arguments. The box answers from corners cached by
 * UpdateShape, so that must run after the owner moves and before a test.
 */
#include "physics/collider.h"

#include "core/game_object.h"
#include "core/math_rotation.h"
#include "graphics/debug_overlay.h"
#include "physics/vector_ops.h"

namespace Physics {

namespace {

// Start value for the support searches. Starting at 0 would return the zero vector for a shape
// lying wholly on the negative side of the direction.
constexpr float kLowest = -3.4028235e38f;

// The GJK loop ends by its two answers; a shape pair that cycles (touching or degenerate shapes) is cut off here
// and counted as apart.
constexpr int kMaxIterations = 64;

}  // namespace

Math::Vector4 CSweptCapsule::Support(const Math::Vector4& d) const
{
    Math::Vector4 best{};
    float bestScore = kLowest;
    for (const Math::Vector4& point : m_points) {
        const Math::Vector4 candidate = point + d * m_radius;
        const float score = Dot(candidate, d);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Math::Vector4 CSweptCapsule::Centre() const
{
    return (m_points[0] + m_points[1] + m_points[2] + m_points[3]) * 0.25f;
}

void CColliderBox::UpdateShape()
{
    // The rightmost matrix acts first: the cube is scaled, then shifted, so the size does not
    // stretch the offset. With size (2, 4, 6), offset (1, 0, 0) and no owner, corner 2 lands at
    // (2, -2, 3).
    Math::Matrix4 world = Math::Translation(m_centreOffset) * Math::Scaling(m_size);
    if (const auto* pOwner = dynamic_cast<const CGameObject*>(m_owner)) {
        Math::Matrix4 rotation;
        Math::QuaternionToMatrix(rotation, pOwner->m_transform.m_worldRotation);
        Math::Vector4 position = pOwner->m_transform.m_worldPosition;
        position.w = 0.0f;
        // Rotating after the shift swings the offset around the owner's position too. Without a
        // game object as owner, offset and size alone place the box.
        world = Math::Translation(position) * rotation * world;
    }
    m_worldMatrix = world;
    static constexpr float kSigns[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1},
                                           {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    for (int c = 0; c < 8; ++c) {
        const float local[4] = {kSigns[c][0] * 0.5f, kSigns[c][1] * 0.5f, kSigns[c][2] * 0.5f, 1.0f};
        float out[3];
        for (int i = 0; i < 3; ++i) {
            out[i] = world.m[i][0] * local[0] + world.m[i][1] * local[1] + world.m[i][2] * local[2] +
                     world.m[i][3] * local[3];
        }
        m_corners[c] = Vec(out[0], out[1], out[2]);
    }
}

void CColliderBox::Render()
{
    // The cube's corners lie at +-0.5, the box's corners at the world matrix times those.
    App::CDebug::Get().m_cube.AddInstance(m_worldMatrix, m_debugColour);
}

Math::Vector4 CColliderBox::Support(const Math::Vector4& d) const
{
    Math::Vector4 best{};
    float bestScore = kLowest;
    for (const Math::Vector4& corner : m_corners) {
        const float score = Dot(corner, d);
        // On a tie the earlier corner stays, so a direction square to a face still yields one
        // definite corner.
        if (score > bestScore) {
            bestScore = score;
            best = corner;
        }
    }
    return best;
}

Math::Vector4 CColliderBox::Centre() const
{
    Math::Vector4 sum{};
    for (const Math::Vector4& corner : m_corners) {
        sum = sum + corner;
    }
    return sum * 0.125f;
}

namespace {

Math::Vector4 MinkowskiSupport(const CCollider& a, const CCollider& b, const Math::Vector4& d)
{
    // The shapes overlap exactly when the set of differences a - b contains the origin. Its
    // farthest point along d pairs a's farthest point along d with b's farthest the opposite way.
    return a.Support(d) - b.Support(-d);
}

// Newest point last: [B, A] keeps A = m_points[1].
void SetSimplex(GJKSimplex& s, std::initializer_list<Math::Vector4> points)
{
    s.m_count = 0;
    for (const Math::Vector4& p : points) {
        s.m_points[s.m_count++] = p;
    }
}

void EdgeOrVertex(GJKSimplex& s, const Math::Vector4& b, const Math::Vector4& a, Math::Vector4& d)
{
    const Math::Vector4 ab = b - a;
    const Math::Vector4 ao = -a;
    if (Dot(ab, ao) > 0.0f) {
        SetSimplex(s, {b, a});
        // Perpendicular to the edge, on the origin's side: a = (1, 1, 0) and b = (-1, 1, 0) give
        // (0, -4, 0). It is zero when the origin is on the edge's line, which GJKIntersect takes
        // as touching.
        d = Cross(Cross(ab, ao), ab);
    } else {
        SetSimplex(s, {a});
        d = ao;
    }
}

// The three-point rules on [C, B, A]; `turn` selects the last rule's turning of the triangle toward the origin.
void TriangleRules(GJKSimplex& s, const Math::Vector4& c, const Math::Vector4& b, const Math::Vector4& a,
                   Math::Vector4& d, bool turn)
{
    const Math::Vector4 ab = b - a;
    const Math::Vector4 ac = c - a;
    const Math::Vector4 ao = -a;
    const Math::Vector4 n = Cross(ab, ac);
    // Cross(n, ac) points out of the triangle across edge ac, and Cross(ab, n) does so across ab.
    // Edge bc needs no test, because a was found by searching from it toward the origin.
    if (Dot(Cross(n, ac), ao) > 0.0f) {
        if (Dot(ac, ao) > 0.0f) {
            SetSimplex(s, {c, a});
            d = Cross(Cross(ac, ao), ac);
        } else {
            EdgeOrVertex(s, b, a, d);
        }
    } else if (Dot(Cross(ab, n), ao) > 0.0f) {
        EdgeOrVertex(s, b, a, d);
    } else if (!turn || Dot(n, ao) > 0.0f) {
        SetSimplex(s, {c, b, a});
        d = n;
    } else {
        // Swapping b and c reverses the winding, so the stored triangle's normal faces the origin.
        // The tetrahedron's face tests rely on that order to have outward normals.
        SetSimplex(s, {b, c, a});
        d = -n;
    }
}

}  // namespace

bool GJKTriangleCase(GJKSimplex& simplex, Math::Vector4& direction)
{
    const Math::Vector4 c = simplex.m_points[0];
    const Math::Vector4 b = simplex.m_points[1];
    const Math::Vector4 a = simplex.m_points[2];
    // The answer is false in every case, since a flat triangle encloses no volume; the result is
    // the changed simplex and direction.
    TriangleRules(simplex, c, b, a, direction, true);
    return false;
}

bool GJKTetrahedronCase(GJKSimplex& simplex, Math::Vector4& direction)
{
    const Math::Vector4 d = simplex.m_points[0];
    const Math::Vector4 c = simplex.m_points[1];
    const Math::Vector4 b = simplex.m_points[2];
    const Math::Vector4 a = simplex.m_points[3];
    const Math::Vector4 ab = b - a;
    const Math::Vector4 ac = c - a;
    const Math::Vector4 ad = d - a;
    const Math::Vector4 ao = -a;
    if (Dot(Cross(ab, ac), ao) > 0.0f) {
        TriangleRules(simplex, c, b, a, direction, false);
        return false;
    }
    if (Dot(Cross(ad, ab), ao) > 0.0f) {
        // The argument order makes the normal computed inside equal the Cross(ad, ab) just tested,
        // so it already faces the origin and no turn is needed.
        TriangleRules(simplex, b, d, a, direction, false);
        return false;
    }
    if (Dot(Cross(ac, ad), ao) > 0.0f) {
        TriangleRules(simplex, d, c, a, direction, false);
        return false;
    }
    // Face bcd is left untested because a was reached by searching from it toward the origin.
    return true;
}

bool GJKIntersect(const CCollider& a, const CCollider& b)
{
    GJKSimplex simplex;
    Math::Vector4 d = Vec(1.0f, 0.0f, 0.0f);
    const Math::Vector4 first = MinkowskiSupport(a, b, d);
    SetSimplex(simplex, {first});
    d = -first;
    for (int i = 0; i < kMaxIterations; ++i) {
        // A zero direction means the origin lies on the simplex: the shapes touch.
        if (LengthSquared(d) == 0.0f) {
            return true;
        }
        const Math::Vector4 w = MinkowskiSupport(a, b, d);
        // Not even the farthest point along d reaches the origin, so a plane separates the shapes.
        // Unit boxes centred at x = 0 and x = 3 give d = (2, 0, -1), w = (-2, 0, -1) and a product
        // of -3.
        if (Dot(w, d) < 0.0f) {
            return false;
        }
        simplex.m_points[simplex.m_count++] = w;
        switch (simplex.m_count) {
        case 2: {
            const Math::Vector4 pb = simplex.m_points[0];
            const Math::Vector4 pa = simplex.m_points[1];
            const Math::Vector4 ab = pb - pa;
            const Math::Vector4 ao = -pa;
            if (Dot(ab, ao) > 0.0f) {
                d = Cross(Cross(ab, ao), ab);
            } else {
                SetSimplex(simplex, {pa});
                d = ao;
            }
            break;
        }
        case 3:
            GJKTriangleCase(simplex, d);
            break;
        default:
            if (GJKTetrahedronCase(simplex, d)) {
                return true;
            }
            break;
        }
    }
    return false;
}

}  // namespace Physics
