#include "core/src/arch/cpu_features.h"

#include "core/src/arch/detect/cache.h"

namespace vesk::core::arch {

bool has_avx2() { return detect::is_detected(detect::Feature::avx2); }

} // namespace vesk::core::arch
