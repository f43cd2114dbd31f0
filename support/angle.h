// Angles in radians.
#pragma once

// Brings an angle into [-pi, pi]; angles already inside come back unchanged.
float WrapAngle(float angle);
