// 4 x 4 matrices of doubles, row-major, for row vectors: (x, y, z, 1) x M, translation in the
// fourth row.
#pragma once

void lw_mat_identity(double* m);
// a := b x a. a and b must be different matrices.
void lw_mat_premultiply(double* a, const double* b);
void lw_mat_transform_point(const double* m, const double* point, double* out);
// m := r x m with r the rotation by `angle` radians about z ('b', 'z'), y ('h', 'y') or x ('p', 'x');
// any other letter leaves m unchanged.
void lw_mat_rotate(double* m, double angle, char axis);
