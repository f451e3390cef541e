/*
 * Prints a vector as (x, y, z) for readable failure messages.
 */
#include "support/test_support.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const Vec3& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
