#pragma once
// Plane geometry of the measurement window.

namespace zuka {

float PointDistance(float x1, float y1, float x2, float y2);
// The angle in degrees opposite side c of a triangle with sides a, b and c. A cosine a hair
// outside -1..1 (rounding of nearly straight or folded angles) is taken as -1 or 1; a zero side a
// or b has no angle and gives NaN.
float CosineAngle(float a, float b, float c);

} // namespace zuka
