/*
 * Checks 4 by 4 matrices kept as 16 doubles: points are transformed as rows, so the translation
 * sits in elements 12 to 14. Rotations are chosen by an axis letter and act on a point before
 * whatever the matrix already held.
 */
#include "LightWave/LwMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LwMatrix, QuarterTurnAboutYSendsXToMinusZ) {
    double m[16];
    lw_mat_identity(m);
    lw_mat_rotate(m, M_PI / 2, 'h');
    const double p[3] = {1, 0, 0};
    double out[3];
    lw_mat_transform_point(m, p, out);
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    EXPECT_NEAR(out[2], -1, 1e-12);
}

TEST(LwMatrix, FourthRowTranslates) {
    double m[16];
    lw_mat_identity(m);
    m[12] = 5;
    m[13] = 6;
    m[14] = 7;
    const double p[3] = {1, 2, 3};
    double out[3];
    lw_mat_transform_point(m, p, out);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 10);
}

TEST(LwMatrix, RotationsComposeByPremultiplying) {
    double m[16];
    lw_mat_identity(m);
    m[12] = 5; // translation stays last: rotation applies first
    lw_mat_rotate(m, M_PI / 2, 'z');
    const double p[3] = {1, 0, 0};
    double out[3];
    lw_mat_transform_point(m, p, out);
    // The turn takes (1, 0, 0) to (0, 1, 0), and the translation then adds 5 to x.
    EXPECT_NEAR(out[0], 5, 1e-12);
    EXPECT_NEAR(out[1], 1, 1e-12);
    lw_mat_rotate(m, M_PI / 2, 'x');
    lw_mat_transform_point(m, p, out); // x stays x under a turn about x
    EXPECT_NEAR(out[1], 1, 1e-12);
    double before[16];
    for (int i = 0; i < 16; ++i)
        before[i] = m[i];
    // An unknown axis letter leaves the matrix exactly as it was.
    lw_mat_rotate(m, 1.0, 'q');
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], before[i]);
}

} // namespace
