/*
 * Checks Matrix4x4 by applying its results to points and comparing them with the same transform
 * done through vectors and quaternions, or with positions worked out by hand. The tests fix the
 * conventions other code depends on: column vectors, column-major storage, a camera that looks
 * along +z and clip depth from -1 to 1. VecNear from the shared test header does most of the
 * comparing.
 */
#include <gtest/gtest.h>

#include "tests/engine/base/MathTestSupport.h"

namespace nw {
namespace {

bool NearIdentity(const Matrix4x4& m, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m(r, c) - (r == c ? 1.0f : 0.0f)) > tol) return false;
    return true;
}

TEST(MathMatrix4x4, TrsScalesThenRotatesThenTranslates) {
    const Vector3 pos{1, 2, 3}, scale{2, 3, 0.5f};
    const Quaternion rot = Quaternion::Euler(30, -45, 10);
    const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    for (const Vector3 p : {Vector3::zero(), Vector3{1, 0, 0}, Vector3{-2, 5, 0.25f}}) {
        EXPECT_TRUE(VecNear(m.MultiplyPoint(p), pos + rot * Vector3::Scale(scale, p))) << ToString(p);
        EXPECT_TRUE(VecNear(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p))) << ToString(p);
        // A direction is scaled and rotated but not moved, so pos is absent here.
        EXPECT_TRUE(VecNear(m.MultiplyVector(p), rot * Vector3::Scale(scale, p))) << ToString(p);
    }
    // Translation sits in the last column; storage is column-major.
    EXPECT_FLOAT_EQ(m(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(m(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(m(2, 3), 3.0f);
    // Column 3, row 0 is element 3 * 4 + 0 = 12. Row-major storage would put this value at 3.
    EXPECT_FLOAT_EQ(m.data()[12], 1.0f);
    EXPECT_TRUE(VecNear(Matrix4x4::TRS(Vector3::zero(), Quaternion::Euler(0, 90, 0), Vector3::one())
                            .MultiplyPoint(Vector3::forward()),
                        Vector3::right()));
}

TEST(MathMatrix4x4, ProductComposesAndInverseUndoes) {
    const Matrix4x4 a = Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3});
    const Matrix4x4 b = Matrix4x4::TRS({-4, 0, 2}, Quaternion::Euler(-60, 5, 90), {0.5f, 0.5f, 4});
    const Vector3 p{0.3f, -1.2f, 2.5f};
    // The right-hand matrix acts first, so a * b means b and then a.
    EXPECT_TRUE(VecNear((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p))));
    // Both orders are tried, because the scale is uneven and the product of matrices depends on
    // order.
    EXPECT_TRUE(NearIdentity(a * a.inverse(), 1e-5f));
    EXPECT_TRUE(NearIdentity(a.inverse() * a, 1e-5f));
    EXPECT_TRUE(VecNear(a.inverse().MultiplyPoint(a.MultiplyPoint(p)), p));
    EXPECT_TRUE(NearIdentity(Matrix4x4::Identity() * a * Matrix4x4::Identity() * a.inverse(), 1e-5f));
    // A flattening scale has no inverse: the answer is still a usable matrix.
    const Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1}).inverse();
    // Zero scale on y makes the determinant 0, and dividing by it would fill the matrix with
    // infinities or NaN.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(flat.data()[i]));
}

TEST(MathMatrix4x4, ViewAndProjection) {
    const Vector3 eye{2, 3, -4}, target{2, 3, 6};
    const Matrix4x4 view = Matrix4x4::LookAt(eye, target, Vector3::up());
    EXPECT_TRUE(VecNear(view.MultiplyPoint(eye), Vector3::zero()));
    EXPECT_TRUE(VecNear(view.MultiplyPoint(target), {0, 0, 10}));  // the camera looks along +z
    // One unit to the right of the eye stays at +x, so the view does not mirror the scene.
    EXPECT_TRUE(VecNear(view.MultiplyPoint({3, 3, -4}), {1, 0, 0}));

    const Matrix4x4 proj = Matrix4x4::Perspective(90, 2.0f, 0.5f, 100);
    // MultiplyPoint divides by w, so the near plane lands on -1 and the far plane on 1.
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, 0.5f}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, 100}).z, 1.0f, 1e-4f);
    // At 90 degrees vertical, a point as high as it is far sits on the top edge.
    EXPECT_NEAR(proj.MultiplyPoint({0, 10, 10}).y, 1.0f, 1e-5f);
    // The aspect of 2 doubles the half width: at distance 10 the right edge is at 20.
    EXPECT_NEAR(proj.MultiplyPoint({20, 0, 10}).x, 1.0f, 1e-5f);

    const Matrix4x4 ortho = Matrix4x4::Ortho(0, 800, 0, 600, -1, 1);
    // The lower left corner goes to (-1, -1), so y points up. Depth 0 is midway between -1 and 1
    // and stays 0.
    EXPECT_TRUE(VecNear(ortho.MultiplyPoint({0, 0, 0}), {-1, -1, 0}));
    EXPECT_TRUE(VecNear(ortho.MultiplyPoint({800, 600, 0}), {1, 1, 0}));
}

}  // namespace
}  // namespace nw
