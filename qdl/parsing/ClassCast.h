#pragma once
// Down-casts through the class descriptors. The parse, its clean-up and the release of a
// parse's nodes ask an object's class millions of times per file; the descriptor's parent
// chain answers that far faster than dynamic_cast's type-name compares.

#include "foundation/object/SuperXalObject.h"

// `o` as a T when its class is T or derives from it; nil otherwise (and for nil).
template <class T, class S> T* XalClassCast(S* o) {
    return o && o->GetClassType()->InheritsFrom(T::StaticClass()) ? static_cast<T*>(o) : nullptr;
}
template <class T, class S> const T* XalClassCast(const S* o) {
    return o && o->GetClassType()->InheritsFrom(T::StaticClass()) ? static_cast<const T*>(o) : nullptr;
}
