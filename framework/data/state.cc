// The one set of module state of the databank store for this program run.
#include "framework/data/cache_internal.h"

namespace Data::internal {
namespace {

ModuleState state;

}  // namespace

ModuleState& State() {
  return state;
}

}  // namespace Data::internal
