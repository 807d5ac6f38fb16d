#pragma once
// Calls an export of the public header with every argument zero (null
// handles, null pointers, zero sizes), whatever its parameters.
#include "TqBase.h"

template <typename... Args>
TqResult CallWithZeros(TqResult (*function)(Args...)) {
  return function(Args{}...);
}
template <typename... Args>
TqResult CallWithZeros(TqResult (*function)(Args..., ...)) {
  return function(Args{}...);
}
