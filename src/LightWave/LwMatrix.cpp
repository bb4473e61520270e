/*
 * Builds and combines 4 x 4 matrices in place in caller-owned arrays of 16 doubles; lw_mat_rotate
 * fills a local rotation matrix and leaves the product to lw_mat_premultiply.
 */
#include "LightWave/LwMatrix.h"

#include <cmath>

void lw_mat_identity(double* m) {
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void lw_mat_premultiply(double* a, const double* b) {
    for (int col = 0; col < 4; ++col) {
        // Holds the finished column, since all four sums need the old values of a.
        double c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = b[row * 4] * a[col] + b[row * 4 + 1] * a[4 + col] + b[row * 4 + 2] * a[8 + col] +
                     b[row * 4 + 3] * a[12 + col];
        for (int row = 0; row < 4; ++row)
            a[row * 4 + col] = c[row];
    }
}

// out must not be p, whose coordinates are still read after out[0] is written.
void lw_mat_transform_point(const double* m, const double* p, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = p[0] * m[i] + p[1] * m[4 + i] + p[2] * m[8 + i] + m[12 + i];
}

void lw_mat_rotate(double* m, double angle, char axis) {
    const double c = std::cos(angle), s = std::sin(angle);
    double r[16];
    lw_mat_identity(r);
    switch (axis) {
    case 'b':
    case 'z':
        // At 90 degrees about z, (1, 0, 0) becomes (0, 1, 0).
        r[0] = c;
        r[1] = s;
        r[4] = -s;
        r[5] = c;
        break;
    case 'h':
    case 'y':
        r[0] = c;
        r[2] = -s;
        r[8] = s;
        r[10] = c;
        break;
    case 'p':
    case 'x':
        r[5] = c;
        r[6] = s;
        r[9] = -s;
        r[10] = c;
        break;
    default:
        return;
    }
    lw_mat_premultiply(m, r);
}
