#pragma once
// Down-casts through the class descriptors. The parse, its clean-up and the release of a
// parse's nodes ask an object's class millions of times per file; the descriptor's parent
// chain answers that far faster than dynamic_cast's type-name compares.

#include "foundation/object/SuperXalObject.h"

// T's descriptor, asked of T once: StaticClass is an out-of-line call with a guard of its own.
template <class T> inline TXalClassRef XalClassOf() {
    static const TXalClassRef c = T::StaticClass();
    return c;
}

// `o` as a T when its class is T or derives from it; nil otherwise (and for nil).
// The class itself is the commonest answer: it is asked first, without a call.
template <class T, class S> bool XalIsOfClass(const S* o) {
    if (!o) return false;
    TXalClassRef c = o->GetClassType();
    const TXalClassRef t = XalClassOf<T>();
    return c == t || c->InheritsFrom(t);
}
template <class T, class S> T* XalClassCast(S* o) { return XalIsOfClass<T>(o) ? static_cast<T*>(o) : nullptr; }
template <class T, class S> const T* XalClassCast(const S* o) {
    return XalIsOfClass<T>(o) ? static_cast<const T*>(o) : nullptr;
}
