/*
 * Makes the "C" locale once, on first use, for every caller.
 */
#include "util/ClassicLocale.h"

namespace bv {

locale_t ClassicLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

}  // namespace bv
