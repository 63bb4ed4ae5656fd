/*
 * Seeds the generator from std::random_device when no seed is given.
 */
#include "util/MsvcRandom.h"

#include <random>

namespace bv {

FileRandom::FileRandom() : gen_(std::random_device{}()) {}

}  // namespace bv
